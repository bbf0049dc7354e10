/*
 * Reads the overlay's content file, refuses it when a text or colour is unusable, and hands out
 * texts and colours from the result. Get is the way in for other code: it prefers an object the
 * engine already holds and otherwise reads the file through Read into one kept by PerEngine.
 */
#include "platform_services/overlay_data.h"

#include "engine/ui/ui_graphics.h"
#include "foundation/content.h"
#include "foundation/engine_local.h"

namespace HalvexSDK {

namespace {

constexpr const char* kFile = "halvex_sdk.json";

// Walks the record's Fields in order and throws at the first empty member; an empty "days" in
// Korean is reported as texts.Korean has no "days". It needs members with empty(), so it suits
// records of strings only.
template <class Record>
void CheckAllGiven(const Record& record, const std::string& where) {
    std::apply(
        [&](auto... field) {
            auto check = [&](const auto& f) {
                if ((record.*(f.member)).empty())
                    ThrowContentError(kFile, where + " has no \"" + f.name + "\"");
            };
            (check(field), ...);
        },
        Record::Fields());
}

struct FallbackData {
    std::unique_ptr<HalvexSDKData> data;
};

}  // namespace

HVXContent HalvexSDKData::Read() {
    HVXContent content = ReadContentRecord<HVXContent>(kFile);
    const auto& t = content.texts;
    CheckAllGiven(t.English, "texts.English");
    CheckAllGiven(t.Korean, "texts.Korean");
    CheckAllGiven(t.Spanish, "texts.Spanish");
    CheckAllGiven(t.Portuguese, "texts.Portuguese");
    CheckAllGiven(t.French, "texts.French");
    CheckAllGiven(content.colours, "colours");
    // Runs after the check for empty values, so a missing colour is reported as missing and not as
    // malformed. The parsed value is discarded.
    std::apply(
        [&](auto... field) {
            auto check = [&](const auto& f) {
                engine::Color c;
                if (!engine::ParseHtmlColor(content.colours.*(f.member), &c))
                    ThrowContentError(kFile, std::string("colours.") + f.name + " is not a colour");
            };
            (check(field), ...);
        },
        HVXColours::Fields());
    return content;
}

const HVXTexts& HalvexSDKData::Texts(GlobalDefine::UILanguage language) const {
    using L = GlobalDefine::UILanguage;
    switch (language) {
        case L::Korean:
            return content.texts.Korean;
        case L::Spanish:
            return content.texts.Spanish;
        case L::Portuguese:
            return content.texts.Portuguese;
        case L::French:
            return content.texts.French;
        default:
            return content.texts.English;
    }
}

engine::Color HalvexSDKData::Colour(const std::string& hex) const {
    engine::Color c = engine::Color::white();
    engine::ParseHtmlColor(hex, &c);
    return c;
}

const HalvexSDKData& HalvexSDKData::Get() {
    // Asked on every call, so an object loaded later takes over from the fallback.
    if (const HalvexSDKData* loaded = engine::FindData<HalvexSDKData>()) return *loaded;
    auto& fallback = PerEngine<FallbackData>().data;
    if (!fallback) {
        fallback = std::make_unique<HalvexSDKData>();
        fallback->content = Read();
    }
    return *fallback;
}

}  // namespace HalvexSDK
