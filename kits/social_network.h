#pragma once
// The social-network client: initialisation with an app-activation event, login with read permissions,
// graph requests (profile, picture, friends, posts), and the link-share and feed-share dialogs. Results
// reach the game on the main thread in a later frame; while a dialog is up the client reports the game as
// hidden, and shown again when it closes.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "kits/callback.h"
#include "kits/dispatcher.h"

namespace kits {

enum class DialogOutcome { Completed, Cancelled, Failed };

struct SocialAccessToken {
    std::string userId;
    std::vector<std::string> permissions;
};

struct SocialLoginResult {
    DialogOutcome outcome = DialogOutcome::Failed;
    std::string error;
};

enum class GraphMethod { Get, Post };

struct GraphFile {
    std::string field;
    std::string fileName;
    engine::Bytes bytes;
};

struct GraphForm {
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<GraphFile> files;
};

struct GraphResult {
    bool cancelled = false;
    std::string error;                           // empty on success
    std::string rawResult;                       // the reply's JSON text
    std::shared_ptr<engine::Texture2D> texture;  // for picture requests
};

struct LinkShareContent {
    std::string url;
    std::string title;
    std::string description;
    std::string photoUrl;
};

struct FeedShareContent {
    std::string toId;  // empty: the player's own feed
    std::string link;
    std::string linkName;
    std::string linkCaption;
    std::string linkDescription;
    std::string picture;
    std::string mediaSource;
};

struct ShareResult {
    DialogOutcome outcome = DialogOutcome::Failed;
    std::string error;
    std::string postId;
};

class SocialNetwork {
  public:
    virtual ~SocialNetwork() = default;

    virtual bool IsInitialized() const = 0;
    // `gameShown` is told false when the client's dialogs cover the game and true when they leave it.
    virtual void Initialize(Callback<> initialized, Callback<bool> gameShown) = 0;
    virtual void ActivateApp() = 0;

    virtual void LogInWithReadPermissions(std::vector<std::string> permissions,
                                          Callback<const SocialLoginResult&> done) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::optional<SocialAccessToken> AccessToken() const = 0;
    virtual void LogOut() = 0;

    // `path` is a graph path with an optional query ("me?fields=id,name", "/me/friends").
    virtual void GraphRequest(std::string_view path, GraphMethod method, GraphForm form,
                              Callback<const GraphResult&> done) = 0;

    virtual void ShareLink(const LinkShareContent& content, Callback<const ShareResult&> done) = 0;
    virtual void ShareFeed(const FeedShareContent& content, Callback<const ShareResult&> done) = 0;
};

// ---------------------------------------------------------------- in-process implementation

struct SocialProfile {
    std::string id = "local-social-user";
    std::string name = "Player";
    std::string pictureUrl = "local://profile-picture.png";
};

struct SocialFriend {
    std::string id;
    std::string name;
};

struct LocalSocialNetworkOptions {
    SocialProfile profile;
    double delaySeconds = 0.0;  // how long each dialog or request takes, on unscaled frame time
};

// Answers "me" (the fields asked for of id, name, picture), "me/picture" (a texture), "me/friends" and
// "me/photos" (a post) from its steered state; any other path fails. A test can set any reply by path.
class LocalSocialNetwork final : public SocialNetwork {
  public:
    struct Request {
        std::string path;
        GraphMethod method;
        GraphForm form;
    };

    explicit LocalSocialNetwork(engine::Engine& engine, LocalSocialNetworkOptions options = {});

    bool IsInitialized() const override { return initialized_; }
    void Initialize(Callback<> initialized, Callback<bool> gameShown) override;
    void ActivateApp() override { ++activations_; }
    void LogInWithReadPermissions(std::vector<std::string> permissions,
                                  Callback<const SocialLoginResult&> done) override;
    bool IsLoggedIn() const override { return token_.has_value(); }
    std::optional<SocialAccessToken> AccessToken() const override { return token_; }
    void LogOut() override { token_.reset(); }
    void GraphRequest(std::string_view path, GraphMethod method, GraphForm form,
                      Callback<const GraphResult&> done) override;
    void ShareLink(const LinkShareContent& content, Callback<const ShareResult&> done) override;
    void ShareFeed(const FeedShareContent& content, Callback<const ShareResult&> done) override;

    // ---- steering
    void SetLoginOutcome(DialogOutcome outcome) { loginOutcome_ = outcome; }
    void SetShareOutcome(DialogOutcome outcome) { shareOutcome_ = outcome; }
    void SetProfile(SocialProfile profile) { profile_ = std::move(profile); }
    void SetFriends(std::vector<SocialFriend> friends) { friends_ = std::move(friends); }
    // Null: picture requests fail.
    void SetPicture(std::shared_ptr<engine::Texture2D> picture) { picture_ = std::move(picture); }
    // The reply to every later request of this path (as GraphRequest normalises it: no leading "/").
    void SetGraphReply(std::string path, GraphResult reply);
    void SetDelay(double seconds) { delaySeconds_ = seconds; }

    // ---- read back
    int appActivations() const { return activations_; }
    const std::vector<std::vector<std::string>>& loginRequests() const { return loginRequests_; }
    const std::vector<Request>& requests() const { return requests_; }
    const std::vector<LinkShareContent>& linkShares() const { return linkShares_; }
    const std::vector<FeedShareContent>& feedShares() const { return feedShares_; }

  private:
    void Later(std::function<void()> work);
    // Hides the game now (in a later frame), with a picture of the dialog labelled `label`, and shows it
    // again just before `finish` runs.
    void Dialog(std::string label, std::function<void()> finish);
    GraphResult Answer(const std::string& path, GraphMethod method);
    void ShareDialog(std::string label, Callback<const ShareResult&> done);

    engine::Engine& engine_;
    Dispatcher& dispatcher_;
    Dispatcher::Scope scope_;
    SocialProfile profile_;
    double delaySeconds_;
    bool initialized_ = false;
    Callback<bool> gameShown_;
    int activations_ = 0;
    DialogOutcome loginOutcome_ = DialogOutcome::Completed;
    DialogOutcome shareOutcome_ = DialogOutcome::Completed;
    std::optional<SocialAccessToken> token_;
    std::vector<SocialFriend> friends_;
    std::shared_ptr<engine::Texture2D> picture_;
    std::map<std::string, GraphResult, std::less<>> replies_;
    std::vector<std::vector<std::string>> loginRequests_;
    std::vector<Request> requests_;
    std::vector<LinkShareContent> linkShares_;
    std::vector<FeedShareContent> feedShares_;
    int posts_ = 0;
};

}  // namespace kits
