#pragma once
// The push-messaging, authentication and analytics adapter: once the client's dependencies are there it
// takes push messages (each becomes one inbox gift, one plain message or nothing) and asks for the
// notification permission; after the start-up games-service sign-in it signs the player in to the
// authentication service with the games service's code. Analytics events are logged by their raisers
// straight through the client (the names are in services/analytics_events.h).
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "kits/push_analytics.h"

class GiftData;

class FirebaseManager : public engine::Component {
  public:
    // The adapter of the run, or null.
    static FirebaseManager* instance();

    GiftData* giftData = nullptr;  // the inbox; the loaded one when not set
    kits::DependencyStatus dependencyStatus = kits::DependencyStatus::UnavailableOther;
    bool isFirebaseInitialized = false;
    std::string userId;              // the authentication service's id after the sign-in
    std::string idToken;             // the last identity token: a secret, never logged nor saved
    static std::string& userName();  // the authentication service's display name after the sign-in

    // A later copy removes its own object at once.
    void Awake() override;
    // Asks the client to check its dependencies; messaging starts when they are available.
    void Start() override;

    void InitializeMessage();
    void InitializeFirebase();
    // Signs in with the games service's server authorisation code, which is neither logged nor kept.
    void ConnectFirebase(std::string_view authCode);
    void GetToken();
    // Null while nobody is signed in.
    std::optional<std::string> GetFirebaseUser() const;
    std::optional<std::string> GetFirebaseUserName() const;
    void FirebaseLogout();
    void ToggleTokenOnInit();
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const kits::PushMessage& message);

    // A gift amount as a push message carries it: an optional sign and decimal digits, within 32 bits and
    // above 0; nothing for any other text.
    static std::optional<int> ParseAmount(std::string_view text);

  private:
    GiftData* Inbox() const;

    std::set<std::string, std::less<>> seenMessageIds_;  // of this run
};

// "FirebaseManager": an object carrying the adapter; it survives scene changes.
engine::GameObject* BuildPushAdapter();
