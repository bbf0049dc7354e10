#include "services/facebook_manager.h"

#include "engine/storage/settings.h"
#include "kits/services.h"

void FacebookManager::FeedShare(std::string_view caption, std::string_view description) {
    const engine::Settings& settings = engine::Settings::Get();
    kits::FeedShareContent content;
    content.link = settings.GetString("storePageUrl");
    content.linkName = settings.GetString("appTitle");
    content.linkCaption = std::string(caption);
    content.linkDescription = std::string(description);
    kits::Services::Get().socialNetwork().ShareFeed(content, nullptr);
}
