// The platform-services client's decoders of outside bytes, in a game started once. The first byte picks
// what the rest is: 0 a server reply for the connector's dispatcher, 1 the root document's body, 2 a picture
// download, 3 the connector's settings file, 4 the overlay's settings file. What must hold:
// - a reply the dispatcher fails (unreadable or refused) leaves the connector's lists, values and settings
//   record as they were;
// - the root document gives an address only when it is a JSON object naming an absolute http(s) address,
//   and the address ends in "/";
// - a picture taken is within the overlay's caps and the texture holds it; one refused leaves the texture
//   as it was;
// - a settings text read as a record, written back, reads as the same record, and writing that again gives
//   the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/codec/json_record.h"
#include "engine/net/http.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/overlay_kit.h"
#include "platform_services/vex_connector.h"
#include "tests/foundation/game_fixture.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Client {
    Client() {
        connector = VexConnector::Instance();
        connector->doInit();
        // Requests the dispatcher's events start go nowhere.
        connector->Helper()->SetSender([](const WWWHelper::Request&) {});
    }
    testgame::Game game;
    VexConnector* connector = nullptr;
};

Client& TheClient() {
    static Client* client = new Client;
    return *client;
}

// What the dispatcher may change, as text.
std::string State(VexConnector& c) {
    engine::OrderedJson s = engine::OrderedJson::object();
    auto list = [](const auto& items) {
        engine::OrderedJson a = engine::OrderedJson::array();
        for (const auto& item : items)
            a.push_back(engine::ToJsonValue(item));
        return a;
    };
    s["gifts"] = list(c.GiftList());
    s["coupons"] = list(c.CouponList());
    s["notices"] = list(c.NoticeList());
    s["ranking"] = list(c.RankingList());
    s["rankingLocal"] = list(c.RankingListLocal());
    s["rankingFriends"] = list(c.FriendRankingList());
    s["admob"] = list(c.ADmobList());
    s["banners"] = list(c.ADNewsBannerList());
    s["exitAds"] = list(c.ADExitWindowList());
    s["mails"] = list(c.MailList());
    for (const ShopItem& item : c.ShopItemList())
        s["shop"].push_back({item.item_id, item.payment_unit, item.info});
    s["talks"] = list(c.TalkList());
    s["cs"] = list(c.CSTalkList());
    s["version"] = engine::ToJsonValue(c.VersionControlData());
    s["uniqid"] = c.UniqID();
    s["session"] = c.userData().m_session_key;
    s["serverTime"] = c.GetServerTime();
    s["rankTime"] = c.GetRemainingRankTime();
    s["settings"] = engine::ToJsonValue(HVXSetting::configData());
    return engine::DumpJson(s);
}

void Reply(std::string_view text) {
    Client& client = TheClient();
    const std::string before = State(*client.connector);
    const size_t logged = client.game.errors.size();
    client.connector->OnHttpRequest(std::string(text));
    bool failed = false;
    for (size_t i = logged; i < client.game.errors.size(); ++i)
        failed = failed || client.game.errors[i].find(") failed: ") != std::string::npos;
    if (failed) FUZZ_CHECK(State(*client.connector) == before);
    client.game.errors.clear();
}

void RootDocument(std::string_view text) {
    for (bool debug : {false, true}) {
        std::string why;
        auto address = ServerAddressFromDocument(text, debug, why);
        if (!address) {
            FUZZ_CHECK(!why.empty());
            continue;
        }
        auto json = engine::ParseJson(text);
        FUZZ_CHECK(json && json->is_object());
        FUZZ_CHECK(HttpHost(*address).has_value());
        FUZZ_CHECK(!address->empty() && address->back() == '/');
        FUZZ_CHECK(address->find_first_of("?# \t\r\n") == std::string::npos);
    }
}

void Picture(std::string_view bytes) {
    engine::Texture2D texture;
    texture.Resize(2, 1);
    const std::vector<uint8_t> before = texture.pixels();
    auto why = engine::TakePicture(engine::AsBytes(bytes), HalvexSDK::kPictureMaxSide, texture);
    if (why) {
        FUZZ_CHECK(!why->empty());
        FUZZ_CHECK(texture.width() == 2 && texture.height() == 1 && texture.pixels() == before);
        return;
    }
    FUZZ_CHECK(texture.width() >= 1 && texture.width() <= HalvexSDK::kPictureMaxSide);
    FUZZ_CHECK(texture.height() >= 1 && texture.height() <= HalvexSDK::kPictureMaxSide);
    FUZZ_CHECK(texture.pixels().size() == static_cast<size_t>(texture.width()) * texture.height() * 4);
}

template <class Record>
void SettingsFile(std::string_view text) {
    auto read = ReadSettingsText<Record>(text);
    if (!read) {
        FUZZ_CHECK(!read.error().message.empty());
        return;
    }
    const std::string written = SettingsText(*read);
    auto again = ReadSettingsText<Record>(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == *read);
    FUZZ_CHECK(SettingsText(*again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheClient();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0:
            Reply(rest);
            break;
        case 1:
            RootDocument(rest);
            break;
        case 2:
            Picture(rest);
            break;
        case 3:
            SettingsFile<HVXConfigData>(rest);
            break;
        default:
            SettingsFile<SDKConfigData>(rest);
            break;
    }
    return 0;
}
