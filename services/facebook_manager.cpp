/*
 * Logs the player in to the social network, keeps the profile in the encrypted store and pays for
 * the first login and for shares. Login raises the wait overlay; OnLogin takes it down, pays if
 * this is the first time, and sends three requests. Their replies may come in any order, since
 * OnProfile, OnPicture and OnFriends each fill fields of their own. JSON replies pass through
 * ReplyObject, so a cancelled, failed or malformed one changes nothing.
 */
#include "services/facebook_manager.h"

#include "engine/codec/json_record.h"
#include "engine/render/draw_list.h"
#include "engine/storage/preferences.h"
#include "engine/storage/settings.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "kits/services.h"
#include "screens/open_box.h"
#include "services/gift_data.h"

namespace {

struct SocialState {
    engine::Ref<FacebookManager> instance;
};

kits::SocialNetwork& Social() {
    return kits::Services::Get().socialNetwork();
}

std::string StorePage() {
    return engine::Settings::Get().GetString("storePageUrl");
}

// Does nothing when there is no game manager or no overlay.
void ShowWait(bool shown) {
    if (GameManager* manager = GameManager::instance())
        if (engine::GameObject* wait = manager->waitUI.get()) wait->SetActive(shown);
}

// The text at `key` of a JSON object; nothing when absent or of another kind.
std::optional<std::string> TextAt(const engine::OrderedJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Gives the reply's JSON object, or nothing. Cancelled, failed and empty replies are passed over
// silently; only text that is not a JSON object is logged, with `what` naming the request.
std::optional<engine::OrderedJson> ReplyObject(const kits::GraphResult& reply, const char* what) {
    if (reply.cancelled || !reply.error.empty() || reply.rawResult.empty()) return std::nullopt;
    auto json = engine::ParseJson(reply.rawResult);
    if (!json || !json->is_object()) {
        engine::Log::Warning(std::string("social: the ") + what + " reply is not a JSON object; ignored");
        return std::nullopt;
    }
    return std::move(*json);
}

}  // namespace

// Searches the scene again when the stored adapter is missing or being destroyed, but never builds
// one, so callers must check for null.
FacebookManager* FacebookManager::instance() {
    auto& stored = PerEngine<SocialState>().instance;
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<FacebookManager>();
    return stored.get();
}

void FacebookManager::Awake() {
    FacebookManager* live = instance();
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<SocialState>().instance = this;
}

void FacebookManager::Start() {
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // The saved profile fills the fields before any login, so the last known name is there from
    // the start; each is empty when nothing was saved.
    userName = store.GetString("Facebook:userName", "");
    userID = store.GetString("Facebook:userID", "");
    userPictureURL = store.GetString("Facebook:pictureURL", "");
    kits::SocialNetwork& social = Social();
    // A client that is already running needs only the activation; starting it and setting its
    // callbacks is skipped.
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    social.Initialize(
        kits::Callback<>(this,
                         [] {
                             kits::SocialNetwork& s = Social();
                             // The callback alone does not prove that the start succeeded, so the
                             // state is asked again.
                             if (s.IsInitialized()) s.ActivateApp();
                         }),
        // The game stands still while the network's dialogs cover it.
        kits::Callback<bool>(this, [](bool shown) { engine::Time::SetTimeScale(shown ? 1.0f : 0.0f); }));
}

bool FacebookManager::Login(engine::GameObject* ui) {
    // Stored even when the login is then refused. The overload without a window leaves the earlier
    // one in place, and that one is told again.
    loginUI = ui;
    return Login();
}

bool FacebookManager::Login() {
    if (IsLogin()) return false;
    // Raised before the request, because OnLogin takes it down; the other way round, a reply given
    // at once would leave the overlay up.
    ShowWait(true);
    // The result itself is not read; OnLogin asks the client whether the player is logged in.
    Social().LogInWithReadPermissions({"public_profile", "email", "user_friends"},
                                      kits::Callback<const kits::SocialLoginResult&>(
                                          this, [this](const kits::SocialLoginResult&) { OnLogin(); }));
    return true;
}

void FacebookManager::OnLogin() {
    // The overlay and the "Refresh" come before the login check, so a cancelled login also gives
    // the screen back. The profile has not been requested yet at this point, so a window that
    // redraws now still sees the earlier values.
    ShowWait(false);
    if (engine::GameObject* ui = loginUI.get(); ui && !ui->IsDestroying()) ui->BroadcastMessage("Refresh");
    kits::SocialNetwork& social = Social();
    if (!social.IsLoggedIn()) return;
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // This key is separate from "Facebook:userID", the one Start reads and OnProfile writes.
    if (auto token = social.AccessToken()) store.SetString("FacebookID", token->userId);
    // Paid only once the mark is kept, so a store that refuses it cannot pay the reward again and again.
    if (!store.GetBool("IsFirstFacebookLogin", false) && store.SetBool("IsFirstFacebookLogin", true))
        OpenBoxUI::Instance()->OpenItem("Gem", 100, "페이스북 첫 로그인 보상");
    social.GraphRequest(
        "me?fields=id,name,picture", kits::GraphMethod::Get, {},
        kits::Callback<const kits::GraphResult&>(this, [this](const kits::GraphResult& r) { OnProfile(r); }));
    social.GraphRequest(
        "/me/picture", kits::GraphMethod::Get, {},
        kits::Callback<const kits::GraphResult&>(this, [this](const kits::GraphResult& r) { OnPicture(r); }));
    GetFriends();
}

bool FacebookManager::IsLogin() {
    return Social().IsLoggedIn();
}

void FacebookManager::Logout() {
    Social().LogOut();
}

void FacebookManager::OnProfile(const kits::GraphResult& reply) {
    auto profile = ReplyObject(reply, "profile");
    if (!profile) return;
    // A text missing from the reply leaves the earlier value standing.
    if (auto name = TextAt(*profile, "name")) userName = *name;
    if (auto id = TextAt(*profile, "id")) userID = *id;
    // The address sits at picture, data, url. Each level must be an object before the next is
    // looked up in it.
    auto picture = profile->find("picture");
    if (picture == profile->end() || !picture->is_object()) return;
    auto data = picture->find("data");
    if (data == picture->end() || !data->is_object()) return;
    if (auto url = TextAt(*data, "url")) userPictureURL = *url;
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    store.SetString("Facebook:userName", userName);
    store.SetString("Facebook:userID", userID);
    store.SetString("Facebook:pictureURL", userPictureURL);
}

void FacebookManager::OnPicture(const kits::GraphResult& reply) {
    // Looks for a texture and not for JSON, so ReplyObject is not used here.
    if (!reply.error.empty() || reply.cancelled || !reply.texture) return;
    profilePic = reply.texture;
    // The file lets GetPrifileSprite show the picture in a later run without a new request.
    GameManager::SaveTextureAsPNG(*profilePic, profilePictureName);
}

void FacebookManager::GetFriends() {
    // OnFriends only appends, so the list is emptied first. It stays empty until a good reply
    // comes, and also after a failed one.
    friendList.clear();
    Social().GraphRequest(
        "/me/friends", kits::GraphMethod::Get, {},
        kits::Callback<const kits::GraphResult&>(this, [this](const kits::GraphResult& r) { OnFriends(r); }));
}

void FacebookManager::OnFriends(const kits::GraphResult& reply) {
    auto friends = ReplyObject(reply, "friends");
    if (!friends) return;
    auto data = friends->find("data");
    if (data == friends->end() || !data->is_array()) return;
    for (const auto& entry : *data) {
        if (!entry.is_object()) continue;
        // An entry lacking a text is kept with that text empty: one with only the id "7" becomes
        // an empty name and "7". Entries that are not objects are skipped.
        friendList.push_back({TextAt(entry, "name").value_or(""), TextAt(entry, "id").value_or("")});
    }
}

void FacebookManager::OnAccount(const kits::GraphResult& reply) {
    auto account = ReplyObject(reply, "account");
    if (!account) return;
    auto data = account->find("data");
    // Here `data` is one object, where the friends reply has an array.
    if (data == account->end() || !data->is_object()) return;
    // Unlike in OnProfile, a missing text empties the field instead of keeping the earlier value.
    accountID = TextAt(*data, "id").value_or("");
    accountToken = TextAt(*data, "access_token").value_or("");
}

std::shared_ptr<engine::Texture2D> FacebookManager::GetPrifileSprite() {
    // The file is read only while no picture is in memory; if the load gives none, the next call
    // tries again.
    if (!profilePic) profilePic = GameManager::LoadPNG(profilePictureName);
    return profilePic;
}

void FacebookManager::Share() {
    kits::LinkShareContent content;
    content.url = StorePage();
    Social().ShareLink(content,
                       kits::Callback<const kits::ShareResult&>(this, [](const kits::ShareResult& r) {
                           // A cancelled or failed share pays nothing and, unlike FeedShare,
                           // leaves no state behind.
                           if (r.outcome == kits::DialogOutcome::Completed)
                               OpenBoxUI::Instance()->OpenItem("SoulStone", 50, "페이스북 공유 보상");
                       }));
}

void FacebookManager::FeedShare(std::string_view caption, std::string_view description) {
    // Set before the dialog is opened, so that the outcome, however soon it comes, is what
    // remains.
    feedShareState = 1;
    kits::FeedShareContent content;
    content.link = StorePage();
    content.linkName = "Glimmerholt";  // the name the feed shows under the store link
    content.linkCaption = std::string(caption);
    content.linkDescription = std::string(description);
    Social().ShareFeed(content,
                       kits::Callback<const kits::ShareResult&>(this, [this](const kits::ShareResult& r) {
                           if (r.outcome != kits::DialogOutcome::Completed) {
                               feedShareState = -1;
                               return;
                           }
                           feedShareState = 2;
                           // This reward goes to the inbox for the player to collect, where Share
                           // opens its reward at once.
                           if (GiftData* inbox = GiftData::Instance()) inbox->AddGift("", "", "Cristal", 20);
                       }));
}

engine::Routine FacebookManager::ShareScreenShot() {
    // Waits until the frame is completely drawn, so that the capture shows all of it. The method
    // is a coroutine and has to be started as one.
    co_await engine::WaitForEndOfFrame();
    engine::Bytes png = engine::Engine::Get().System<engine::Graphics>().CaptureFramePng();
    // Checked before the bytes are moved into the form; an empty capture posts nothing.
    if (png.empty()) co_return;
    kits::GraphForm form;
    form.files.push_back({"image", "InteractiveConsole.png", std::move(png)});
    form.fields.push_back({"message", "herp derp.  I did a thing!  Did I do this right?"});
    // No callback is given, so the caller does not learn whether the post succeeded.
    Social().GraphRequest("me/photos", kits::GraphMethod::Post, std::move(form), nullptr);
}

engine::GameObject* BuildSocialAdapter() {
    engine::GameObject* go = engine::GameObject::Create("FacebookManager");
    go->AddComponent<FacebookManager>();
    engine::DontDestroyOnLoad(go);
    return go;
}
