// Push-message data into the inbox, and the social network's profile, friends and account replies, in a
// game started once. The first byte picks what the rest is: 0 a push message (lines "key=value"; bit 4 of
// the byte gives it an id, and it is delivered twice), 1 a profile reply, 2 a friends reply, 3 an account
// reply (the reply text). What must hold:
// - a push message adds at most one gift or one message to the inbox and changes nothing else there; a gift
//   holds only items of the push keys with amounts above 0 and boxes within the cap from outside; a message
//   delivered again with its id adds nothing;
// - a reply that is not a JSON object changes nothing (in memory or saved); a profile saved is the one in
//   memory; every friend read is a pair of texts.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/codec/json_record.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/services/services_fixture.h"

namespace {

using servicestest::ServicesGame;

ServicesGame& Game() {
    static ServicesGame* game = [] {
        auto* g = new ServicesGame;
        g->Start([] { ServicesGame::social().SetDelay(0); });
        FUZZ_CHECK(g->StepUntil([] { return FirebaseManager::instance()->isFirebaseInitialized; }));
        return g;
    }();
    return *game;
}

struct Entry {
    std::string title, context, items;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> Entries(const std::vector<GiftData::GiftItem>& list) {
    std::vector<Entry> out;
    for (const auto& g : list) {
        Entry e{g.title, g.context, ""};
        for (const Item& i : g.items)
            e.items += i.key + "=" + std::to_string(i.amount) + ";";
        out.push_back(std::move(e));
    }
    return out;
}

// Whether `after` is `before` with `added` entries appended.
bool SameBut(const std::vector<Entry>& before, const std::vector<Entry>& after, size_t added) {
    return after.size() == before.size() + added && std::equal(before.begin(), before.end(), after.begin());
}

void Push(std::string_view text, bool withId) {
    kits::PushMessage m;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        m.data.emplace_back(std::string(line.substr(0, eq)),
                            eq == std::string_view::npos ? "" : std::string(line.substr(eq + 1)));
        at = end + 1;
    }
    // A fresh id per input: ids seen by earlier inputs must not hide this one.
    static uint64_t serial = 0;
    if (withId) m.messageId = "m-" + std::to_string(++serial);

    GiftData& inbox = ServicesGame::inbox();
    const auto gifts = Entries(inbox.gifts), messages = Entries(inbox.messages);
    FirebaseManager::instance()->OnMessageReceived(m);
    const auto gifts1 = Entries(inbox.gifts), messages1 = Entries(inbox.messages);
    const bool gift = SameBut(gifts, gifts1, 1) && SameBut(messages, messages1, 0);
    const bool message = SameBut(gifts, gifts1, 0) && SameBut(messages, messages1, 1);
    const bool nothing = SameBut(gifts, gifts1, 0) && SameBut(messages, messages1, 0);
    FUZZ_CHECK(gift || message || nothing);
    if (m.data.empty()) FUZZ_CHECK(nothing);
    if (gift) {
        static const std::set<std::string, std::less<>> kKeys = {
            "Cristal",  "Gold",     "SoulStone", "Ticket",   "ShopBox1",
            "ShopBox2", "ShopBox3", "ShopBox4",  "ShopBox5", "ShopBox6"};
        const auto& items = inbox.gifts.back().items;
        FUZZ_CHECK(!items.empty());
        for (const Item& i : items) {
            FUZZ_CHECK(kKeys.count(i.key) == 1);
            FUZZ_CHECK(i.amount > 0);
            FUZZ_CHECK(BoxCountFromOutsideAllowed(i.key, i.amount));
        }
    }
    if (withId) {
        FirebaseManager::instance()->OnMessageReceived(m);
        FUZZ_CHECK(Entries(inbox.gifts) == gifts1 && Entries(inbox.messages) == messages1);
    }
    // The inbox is the program's own: it starts empty for the next input.
    inbox.gifts.clear();
    inbox.messages.clear();
}

struct Profile {
    std::string name, id, picture, account, token, savedName, savedId, savedPicture;
    bool operator==(const Profile&) const = default;
};

Profile ProfileNow(FacebookManager& social) {
    auto& store = ServicesGame::store();
    return {social.userName,
            social.userID,
            social.userPictureURL,
            social.accountID,
            social.accountToken,
            store.GetString("Facebook:userName"),
            store.GetString("Facebook:userID"),
            store.GetString("Facebook:pictureURL")};
}

void Reply(uint8_t kind, std::string_view text) {
    FacebookManager& social = *FacebookManager::instance();
    kits::GraphResult reply;
    reply.rawResult = std::string(text);
    auto json = engine::ParseJson(reply.rawResult);
    const bool object = json && json->is_object();

    social.friendList = {{"Kept", "k-1"}};
    const Profile before = ProfileNow(social);
    if (kind == 1) social.OnProfile(reply);
    if (kind == 2) social.OnFriends(reply);
    if (kind == 3) social.OnAccount(reply);
    const Profile after = ProfileNow(social);
    if (!object) {
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(social.friendList.size() == 1 && social.friendList[0].name == "Kept");
        return;
    }
    const bool saved = after.savedName != before.savedName || after.savedId != before.savedId ||
                       after.savedPicture != before.savedPicture;
    if (saved)
        FUZZ_CHECK(after.savedName == after.name && after.savedId == after.id &&
                   after.savedPicture == after.picture);
    FUZZ_CHECK(!social.friendList.empty() && social.friendList[0].name == "Kept");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Game();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Game();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint8_t kind = data[0] & 3;
    if (kind == 0)
        Push(text, data[0] & 16);
    else
        Reply(kind, text);
    return 0;
}
