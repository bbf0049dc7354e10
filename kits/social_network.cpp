/*
 * Simulates the network client inside the process: calls are recorded at once, and their answers
 * run later as work posted on the dispatcher. Login and both shares go through Dialog, which tells
 * the game it is hidden, shows a panel, hides it and then runs the step that builds the result.
 * Graph requests skip the dialog and are answered from a reply set for the path or from the
 * profile, friends and picture. The two kinds meet in token_: a completed login fills it, and
 * without it a graph request fails.
 */
#include "kits/social_network.h"

#include "engine/codec/json_record.h"
#include "kits/local_overlay.h"

namespace kits {

namespace {

// Drops the leading slashes but keeps the query, so "/me/friends" and "me/friends" share one key
// in replies_.
std::string NormalisePath(std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return std::string(path);
}

// The comma-separated names of the "fields" query key; empty when there is none.
std::vector<std::string> FieldsOf(std::string_view query) {
    // Repeated keys add up and empty names are dropped: "fields=id,,name&x=1" gives id and name.
    std::vector<std::string> fields;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // The rest is cut off before the continue below, which would otherwise loop on the same
        // pair for ever.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (!pair.starts_with("fields=")) continue;
        pair.remove_prefix(7);
        while (!pair.empty()) {
            const size_t comma = pair.find(',');
            if (std::string_view f = pair.substr(0, comma); !f.empty()) fields.emplace_back(f);
            pair = comma == std::string_view::npos ? std::string_view() : pair.substr(comma + 1);
        }
    }
    return fields;
}

GraphResult Failure(std::string error) {
    GraphResult r;
    r.error = std::move(error);
    return r;
}

}  // namespace

LocalSocialNetwork::LocalSocialNetwork(engine::Engine& engine, LocalSocialNetworkOptions options)
    : engine_(engine),
      dispatcher_(Dispatcher::Of(engine)),
      profile_(std::move(options.profile)),
      delaySeconds_(options.delaySeconds) {
    // A plain picture from the start lets "me/picture" succeed until SetPicture replaces it with
    // null.
    auto picture = std::make_shared<engine::Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture->SetPixel(x, y, engine::Color::gray());
    picture_ = std::move(picture);
}

void LocalSocialNetwork::Later(std::function<void()> work) {
    dispatcher_.Post(scope_, std::move(work), delaySeconds_);
}

void LocalSocialNetwork::Dialog(std::string label, std::function<void()> finish) {
    // Shared by the two posted functions that show and hide the panel, since both run after this
    // method has returned.
    auto picture = std::make_shared<LocalOverlayPanel>();
    // Copies of the listener: one that ends the kit must not pull its own function from under itself.
    dispatcher_.Post(scope_, [this, picture, label = std::move(label)] {
        picture->Show(engine_, {LocalOverlay::Dialog(engine_), "overlay_dialog", label});
        const Callback<bool> shown = gameShown_;
        shown(false);
    });
    Later([this, picture] {
        picture->Hide();
        const Callback<bool> shown = gameShown_;
        shown(true);
    });
    // Posted after the hiding work with the same delay; this relies on the dispatcher running such
    // work in posting order.
    Later(std::move(finish));
}

void LocalSocialNetwork::Initialize(Callback<> initialized, Callback<bool> gameShown) {
    // Stored at once, not along with initialized_, so a dialog opened before the delay has passed
    // already reports to it.
    gameShown_ = std::move(gameShown);
    Later([this, initialized = std::move(initialized)] {
        initialized_ = true;
        initialized();
    });
}

void LocalSocialNetwork::LogInWithReadPermissions(std::vector<std::string> permissions,
                                                  Callback<const SocialLoginResult&> done) {
    // A copy, because the list itself is moved into the work below, which needs it for the token.
    loginRequests_.push_back(permissions);
    // Taken now, so SetLoginOutcome affects later logins and not one already under way.
    const DialogOutcome outcome = loginOutcome_;
    Dialog("Log in to the social network",
           [this, outcome, permissions = std::move(permissions), done = std::move(done)] {
               SocialLoginResult result;
               result.outcome = outcome;
               // A cancelled or failed login leaves an earlier token in place. A completed one
               // replaces it before done runs, so IsLoggedIn is true there.
               if (outcome == DialogOutcome::Completed)
                   token_ = SocialAccessToken{profile_.id, permissions};
               else
                   result.error = outcome == DialogOutcome::Cancelled ? "cancelled" : "login failed";
               done(result);
           });
}

void LocalSocialNetwork::SetGraphReply(std::string path, GraphResult reply) {
    // The query is part of the key: a reply for "me?fields=id" does not answer a request for "me".
    replies_[NormalisePath(path)] = std::move(reply);
}

void LocalSocialNetwork::GraphRequest(std::string_view path, GraphMethod method, GraphForm form,
                                      Callback<const GraphResult&> done) {
    std::string normal = NormalisePath(path);
    requests_.push_back({normal, method, std::move(form)});
    // Token and replies are looked up when the work runs, so a logout or SetGraphReply made in the
    // meantime still counts. A set reply goes before the built-in answers and applies to Get and
    // Post alike.
    Later([this, normal = std::move(normal), method, done = std::move(done)] {
        GraphResult result;
        if (!token_)
            result = Failure("not logged in");
        else if (auto it = replies_.find(normal); it != replies_.end())
            result = it->second;
        else
            result = Answer(normal, method);
        done(result);
    });
}

GraphResult LocalSocialNetwork::Answer(const std::string& path, GraphMethod method) {
    // "me?fields=id,name" splits into route "me" and query "fields=id,name"; without a "?" the
    // npos makes the route the whole path.
    const size_t q = path.find('?');
    const std::string_view route = std::string_view(path).substr(0, q);
    const std::string_view query =
        q == std::string::npos ? std::string_view() : std::string_view(path).substr(q + 1);
    GraphResult result;
    if (route == "me" && method == GraphMethod::Get) {
        std::vector<std::string> fields = FieldsOf(query);
        if (fields.empty()) fields = {"id", "name"};
        engine::OrderedJson reply = engine::OrderedJson::object();
        for (const std::string& f : fields) {
            // Names other than these three are passed over, so the reply just lacks them.
            if (f == "id") reply["id"] = profile_.id;
            if (f == "name") reply["name"] = profile_.name;
            if (f == "picture") reply["picture"] = {{"data", {{"url", profile_.pictureUrl}}}};
        }
        result.rawResult = engine::DumpJson(reply);
    } else if (route == "me/picture" && method == GraphMethod::Get) {
        if (!picture_) return Failure("no profile picture");
        result.texture = picture_;
    } else if (route == "me/friends" && method == GraphMethod::Get) {
        engine::OrderedJson data = engine::OrderedJson::array();
        for (const SocialFriend& f : friends_)
            data.push_back({{"name", f.name}, {"id", f.id}});
        result.rawResult = engine::DumpJson(engine::OrderedJson{{"data", std::move(data)}});
    } else if (route == "me/photos" && method == GraphMethod::Post) {
        // posts_ is shared with ShareDialog: a photo first and then a share give "local-photo-1"
        // and "local-post-2".
        result.rawResult =
            engine::DumpJson(engine::OrderedJson{{"id", "local-photo-" + std::to_string(++posts_)}});
    } else {
        return Failure("unsupported graph request");
    }
    return result;
}

void LocalSocialNetwork::ShareLink(const LinkShareContent& content, Callback<const ShareResult&> done) {
    // Recorded before the outcome is known, so cancelled shares are listed as well.
    linkShares_.push_back(content);
    ShareDialog("Share the link", std::move(done));
}

void LocalSocialNetwork::ShareFeed(const FeedShareContent& content, Callback<const ShareResult&> done) {
    feedShares_.push_back(content);
    ShareDialog("Share to your feed", std::move(done));
}

void LocalSocialNetwork::ShareDialog(std::string label, Callback<const ShareResult&> done) {
    const DialogOutcome outcome = shareOutcome_;
    Dialog(std::move(label), [this, outcome, done = std::move(done)] {
        ShareResult result;
        result.outcome = outcome;
        // Only a completed share uses up a number from posts_.
        if (outcome == DialogOutcome::Completed)
            result.postId = "local-post-" + std::to_string(++posts_);
        else
            result.error = outcome == DialogOutcome::Cancelled ? "cancelled" : "share failed";
        done(result);
    });
}

}  // namespace kits
