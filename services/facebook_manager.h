#pragma once
// The social-network adapter. Scaffolding: the feed share the idle return offers; the login, profile,
// friends and the share gift come with the outside-service adapters.
#include <string_view>

#include "foundation/singletons.h"

class FacebookManager : public MonoSingleton<FacebookManager> {
  public:
    // Opens the feed share dialog with the store page as the link and the app's title (settings
    // "storePageUrl" and "appTitle"); returns at once.
    void FeedShare(std::string_view caption, std::string_view description);
};
