#pragma once
// The social-network adapter: login with read permissions (the first login of an install pays once), the
// player's profile, picture and friends, and the link and feed shares with their rewards. The profile's
// keys go straight to the encrypted store, outside the save file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "kits/social_network.h"

struct FBFriend {
    std::string name;
    std::string id;
};

class FacebookManager : public engine::Component {
  public:
    static constexpr const char* kProfilePictureName = "ProfilePictureName.png";

    // The adapter of the run, or null.
    static FacebookManager* instance();

    std::string userName;        // from "Facebook:userName", then the profile reply
    std::string userID;          // from "Facebook:userID", then the profile reply
    std::string userPictureURL;  // from "Facebook:pictureURL", then the profile reply
    std::string accountID, accountToken;
    engine::Ref<engine::GameObject> loginUI;  // told "Refresh" when the login ends
    std::shared_ptr<engine::Texture2D> profilePic;
    std::string profilePictureName = kProfilePictureName;
    int feedShareState = 0;  // 0 none yet, 1 dialog open, 2 shared, -1 cancelled or failed
    std::vector<FBFriend> friendList;

    // A later copy removes its own object at once.
    void Awake() override;
    // The saved profile, and the client's start.
    void Start() override;

    bool Login(engine::GameObject* ui);
    // False when already logged in; otherwise shows the wait overlay and starts the login.
    bool Login();
    static bool IsLogin();
    // The saved keys, the picture and its file stay.
    void Logout();
    // The profile picture, loaded from its file when not in memory; null when there is none.
    std::shared_ptr<engine::Texture2D> GetPrifileSprite();
    void GetFriends();
    // The store page; a completed share pays 50 soul stones, every time.
    void Share();
    // The store page in the player's feed; a completed share leaves 20 crystals in the inbox, every time.
    void FeedShare(std::string_view caption, std::string_view description);
    int GetFreedShareState() const { return feedShareState; }
    // Posts a capture of the screen to the player's photos.
    engine::Routine ShareScreenShot();

    // The replies, also for tests.
    void OnProfile(const kits::GraphResult& reply);
    void OnPicture(const kits::GraphResult& reply);
    void OnFriends(const kits::GraphResult& reply);
    void OnAccount(const kits::GraphResult& reply);

  private:
    void OnLogin();
};

// "FacebookManager": an object carrying the adapter; it survives scene changes.
engine::GameObject* BuildSocialAdapter();
