/*
 * Signs the player in to the push service and turns push messages into inbox entries. Start checks
 * the service's dependencies and, only if they are available, InitializeMessage registers the
 * listeners. OnMessageReceived then sorts a message's data with GiftKey and ParseAmount and hands
 * the inbox either the whole message or nothing. The sign-in and token calls answer later through
 * callbacks, and their fields keep the earlier values until one succeeds.
 */
#include "services/firebase_manager.h"

#include <charconv>
#include <limits>
#include <vector>

#include "foundation/engine_local.h"
#include "kits/services.h"
#include "services/gift_data.h"

namespace {

struct PushState {
    engine::Ref<FirebaseManager> instance;
    // Held beside the instance and not in the component, so it does not go when an adapter is
    // destroyed.
    std::string userName;
};

kits::PushAnalytics& Push() {
    return kits::Services::Get().pushAnalytics();
}

// The data keys that make gift items, with the item key each grants.
std::optional<std::string_view> GiftKey(std::string_view key) {
    // These keys are granted under their own names. The match is exact, so "gold" is not a gift.
    static constexpr std::string_view kKeys[] = {"Gold",     "SoulStone", "Ticket",   "ShopBox1", "ShopBox2",
                                                 "ShopBox3", "ShopBox4",  "ShopBox5", "ShopBox6"};
    // The one key whose item has another name. The views returned are of constants, not of the
    // message, so they stay valid after it is gone.
    if (key == "Gem") return std::string_view("Cristal");
    for (std::string_view k : kKeys)
        if (k == key) return k;
    return std::nullopt;
}

}  // namespace

FirebaseManager* FirebaseManager::instance() {
    auto& stored = PerEngine<PushState>().instance;
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<FirebaseManager>();
    return stored.get();
}

std::string& FirebaseManager::userName() {
    return PerEngine<PushState>().userName;
}

void FirebaseManager::Awake() {
    FirebaseManager* live = instance();
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<PushState>().instance = this;
}

void FirebaseManager::Start() {
    Push().CheckDependencies(
        kits::Callback<kits::DependencyStatus>(this, [this](kits::DependencyStatus status) {
            // Kept whatever the outcome, so a failed check can still be read afterwards.
            dependencyStatus = status;
            // Anything else leaves messaging off for this run.
            if (status != kits::DependencyStatus::Available) return;
            InitializeMessage();
            isFirebaseInitialized = true;
        }));
}

void FirebaseManager::InitializeMessage() {
    kits::PushAnalytics& push = Push();
    push.AddTokenListener(kits::Callback<const std::string&>(
        this, [this](const std::string& token) { OnTokenReceived(token); }));
    push.AddMessageListener(kits::Callback<const kits::PushMessage&>(
        this, [this](const kits::PushMessage& message) { OnMessageReceived(message); }));
    push.RequestNotificationPermission(nullptr);
}

void FirebaseManager::InitializeFirebase() {
    // Skips the dependency check that Start makes, and leaves dependencyStatus as it was.
    InitializeMessage();
    isFirebaseInitialized = true;
}

void FirebaseManager::ConnectFirebase(std::string_view authCode) {
    Push().SignInWithGamesServiceCode(
        authCode, kits::Callback<const kits::AuthResult&>(this, [this](const kits::AuthResult& result) {
            // A failed sign-in keeps the id and name of the earlier one.
            if (result.outcome != kits::AuthOutcome::Success) return;
            userId = result.user.id;
            userName() = result.user.displayName;
        }));
}

void FirebaseManager::GetToken() {
    Push().GetIdToken(true,
                      kits::Callback<const kits::TokenResult&>(this, [this](const kits::TokenResult& r) {
                          if (r.outcome == kits::AuthOutcome::Success) idToken = r.token;
                      }));
}

std::optional<std::string> FirebaseManager::GetFirebaseUser() const {
    // Asks the service each time instead of reading the stored userId; nothing means nobody is
    // signed in.
    auto user = Push().CurrentUser();
    return user ? std::optional<std::string>(user->id) : std::nullopt;
}

std::optional<std::string> FirebaseManager::GetFirebaseUserName() const {
    auto user = Push().CurrentUser();
    return user ? std::optional<std::string>(user->displayName) : std::nullopt;
}

void FirebaseManager::FirebaseLogout() {
    Push().SignOut();
}

void FirebaseManager::ToggleTokenOnInit() {
    kits::PushAnalytics& push = Push();
    push.SetTokenRegistrationOnInit(!push.TokenRegistrationOnInit());
}

void FirebaseManager::OnTokenReceived(const std::string&) {}

std::optional<int> FirebaseManager::ParseAmount(std::string_view text) {
    // from_chars does not take a plus sign, so one is removed by hand. "+5" gives 5, while "++5"
    // and "+-5" fail the digit check below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number above 0 that fits an int: "5x", "0" and "99999999999" all
    // give nothing.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

GiftData* FirebaseManager::Inbox() const {
    // An inbox set on this component goes before the shared one.
    return giftData ? giftData : GiftData::Instance();
}

void FirebaseManager::OnMessageReceived(const kits::PushMessage& message) {
    if (message.data.empty()) return;
    // The service may deliver one message again; it counts once.
    if (!message.messageId.empty() && !seenMessageIds_.insert(message.messageId).second) return;
    std::string title, text;
    // Gifts are gathered here and handed over only after every entry has passed. "Gold" at "100"
    // together with "Gem" at "abc" therefore grants nothing, not the gold alone.
    std::vector<Item> items;
    for (const auto& [key, value] : message.data) {
        if (auto giftKey = GiftKey(key)) {
            auto amount = ParseAmount(value);
            if (!amount) {
                engine::Log::Warning("push message dropped: the gift " + key + " has no amount above 0");
                return;
            }
            // Checked with the item key, after the renaming. An amount over the limit drops the
            // whole message; it is not cut down.
            if (!BoxCountFromOutsideAllowed(*giftKey, *amount)) {
                engine::Log::Warning("push message dropped: the gift " + key + " asks for " + value +
                                     " boxes, more than " + std::to_string(kMaxBoxesFromOutside));
                return;
            }
            items.push_back({std::string(*giftKey), *amount});
        } else if (key == "Title" || key == "title") {
            title = value;
        } else if (key == "Context" || key == "context" || key == "Body" || key == "body") {
            text = value;
        }
    }
    GiftData* inbox = Inbox();
    if (!inbox) return;
    // "title" = "Hi" with "Gem" = "5" becomes a gift titled "Hi" holding 5 "Cristal". Without gift
    // keys it is a plain message, and unknown keys are ignored.
    if (!items.empty())
        inbox->AddGift(title, text, items);
    else
        inbox->AddMessage(title, text);
}

engine::GameObject* BuildPushAdapter() {
    engine::GameObject* go = engine::GameObject::Create("FirebaseManager");
    go->AddComponent<FirebaseManager>();
    engine::DontDestroyOnLoad(go);
    return go;
}
