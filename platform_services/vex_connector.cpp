/*
 * Turns platform calls into JSON POST requests and decides which server they go to and whether its
 * address may be used. A command method takes the shared fields from Body, adds its own and goes
 * through Post, which checks the address, adds the session key and hands the text to the
 * WWWHelper; replies come back through OnReply. doInit must run first, as Post drops commands
 * while helper is null. Awake sets a first address from the settings, and a lookup started by
 * SetHVXDebugMode replaces it when it succeeds.
 */
#include "platform_services/vex_connector.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/storage/settings.h"
#include "foundation/engine_local.h"
#include "platform_services/hvx_setting.h"

namespace {

using Json = engine::OrderedJson;
using Command = VexDefine::Command;

struct ConnectorState {
    engine::Ref<VexConnector> instance;
};

std::string Lower(std::string s) {
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // byte above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Keeps an absent text apart from an empty one: the first goes out as JSON null, the second as "".
Json Nullable(const VexText& text) {
    return text ? Json(*text) : Json(nullptr);
}

// An absolute http(s) address with a host and no query, ending in "/"; nothing for anything else.
std::optional<std::string> ServerAddress(const std::string& address) {
    // This check also rules out an empty address, which back() below needs. HttpHost tests the
    // characters of the host only, so the loop repeats the test for blanks and control characters
    // over the whole text.
    if (!HttpHost(address)) return std::nullopt;
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    // The API paths are appended to the result, and behind a "?" or "#" they would become part of
    // the query or the fragment.
    if (address.find_first_of("?#") != std::string::npos) return std::nullopt;
    return address.back() == '/' ? address : address + "/";
}

}  // namespace

// Picks debug_ip or release_ip from the lookup document and returns it with a closing slash. On
// each way out without an address, why says what failed; the entry that was not picked is not
// tested as an address.
std::optional<std::string> ServerAddressFromDocument(std::string_view body, bool debug, std::string& why) {
    ServerIPData doc;
    auto json = engine::ParseJson(body);
    if (!json || !json->is_object()) {
        why = "the document is not a JSON object";
        return std::nullopt;
    }
    if (!ReadVexRecord(*json, doc, &why)) {
        why = "the document cannot be read: " + why;
        return std::nullopt;
    }
    auto address = ServerAddress(debug ? doc.debug_ip : doc.release_ip);
    if (!address) why = "\"" + std::string(debug ? "debug_ip" : "release_ip") + "\" is not a server address";
    return address;
}

// Cuts the host out of an http or https address, lower-cased and without user part, port or
// brackets: an authority of "[::1]:8080" gives "::1". Nothing comes back for another scheme, an
// empty host, an unclosed bracket or a host with blanks or control characters. ServerAddress,
// MayCarrySecrets and MayFetchPictureFrom all judge addresses by this result.
std::optional<std::string> HttpHost(std::string_view url) {
    const std::string scheme = Lower(std::string(url.substr(0, 8)));
    size_t start = 0;
    if (scheme.starts_with("http://"))
        start = 7;
    else if (scheme.starts_with("https://"))
        start = 8;
    else
        return std::nullopt;
    std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
    // The host starts after the last "@"; what stands before it is a user name or password and
    // must not be taken for the host, nor its ":" for the start of the port.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    return Lower(std::string(host));
}

// Expects a host as HttpHost returns it, in lower case and without brackets; "Localhost" or
// "[::1]" would not match.
bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    size_t i = 0;
    // Running up to and including host.size() makes a closing dot produce an empty last part, so
    // "127.0.0.1." is refused. "127.1" is refused too, as it has only 2 parts.
    while (i <= host.size()) {
        const size_t end = std::min(host.find('.', i), host.size());
        const std::string_view part = host.substr(i, end - i);
        // The empty, length and digit tests come before std::stoi, which throws on text without
        // digits or on a number too large for int; a part such as "300" passes them and then fails
        // the limit of 255.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        i = end + 1;
    }
    return parts == 4;
}

// Secrets may go to any host over https, but over plain http only to this machine. Post asks this
// before it sends, since the shared fields of each body hold the app password.
bool MayCarrySecrets(std::string_view url) {
    const auto host = HttpHost(url);
    if (!host) return false;
    return Lower(std::string(url.substr(0, 8))) == "https://" || IsLoopbackHost(*host);
}

// ---------------------------------------------------------------- settings and the user record

PlatformSettings PlatformSettings::FromSettings() {
    const engine::Settings& s = engine::Settings::Get();
    PlatformSettings p;
    p.rootDocument = s.GetString("platformRootDocument", p.rootDocument);
    p.apiHost = s.GetString("platformApiHost", p.apiHost);
    p.appPassword = s.GetString("platformAppPassword", p.appPassword);
    p.timeoutSeconds = s.GetDouble("platformTimeoutSeconds", p.timeoutSeconds);
    // Written as a negated comparison so that a NaN falls back to 30 as well as zero and negative
    // values; a test for <= 0 would let NaN through.
    if (!(p.timeoutSeconds > 0)) p.timeoutSeconds = 30.0;
    if (s.Has("pictureHosts")) {
        const engine::OrderedJson& hosts = s.json()["pictureHosts"];
        bool wrong = !hosts.is_array();
        if (hosts.is_array())
            for (const auto& host : hosts) {
                // Lower-cased because MayFetchPictureFrom compares with the lower-case hosts
                // HttpHost returns. A bad entry is left out while the good ones stay, and however
                // many are bad, one warning follows.
                if (host.is_string() && !host.get<std::string>().empty())
                    p.pictureHosts.push_back(Lower(host.get<std::string>()));
                else
                    wrong = true;
            }
        if (wrong)
            engine::Log::Warning(
                "settings: \"pictureHosts\" is a list of host names; what is not one is left out");
    }
    return p;
}

UserData* UserData::Instance() {
    return &VexConnector::Instance()->userData();
}

// A Google or Facebook login sets its own flag and leaves the other one standing, so both can be
// true; any other value clears both. The name and photo that getUserName and getUserPhoto return
// follow m_ConnectedLoginService, the latest choice, and not the flags.
void UserData::setConnectionLogginService(VexDefine::CONNECTED_LOGIN_SERVICE CLS) {
    using S = VexDefine::CONNECTED_LOGIN_SERVICE;
    m_ConnectedLoginService = CLS;
    if (CLS == S::GOOGLE_PLUS) {
        m_GP_IsLogin = true;
    } else if (CLS == S::FACEBOOK) {
        m_FB_IsLogin = true;
    } else {
        m_GP_IsLogin = false;
        m_FB_IsLogin = false;
    }
}

const std::string& UserData::getUserName() const {
    using S = VexDefine::CONNECTED_LOGIN_SERVICE;
    if (m_ConnectedLoginService == S::GOOGLE_PLUS) return m_GP_UserName;
    if (m_ConnectedLoginService == S::FACEBOOK) return m_FB_UserName;
    return m_UserName;
}

const std::string& UserData::getUserPhoto() const {
    using S = VexDefine::CONNECTED_LOGIN_SERVICE;
    if (m_ConnectedLoginService == S::GOOGLE_PLUS) return m_GP_UserPhoto;
    if (m_ConnectedLoginService == S::FACEBOOK) return m_FB_UserPhoto;
    return m_UserPhoto;
}

// ---------------------------------------------------------------- the core's properties

std::string VexConCore::AppVersion() const {
    std::string v = m_DebugMode ? "D" + m_AppVersion : m_AppVersion;
    if (v.size() >= 10) v.resize(10);
    return v;
}

std::string VexConCore::getMarketCodeName() const {
    return MarketCodeToName().getMarketName(m_MarketCode);
}

std::string VexConCore::DeviceCountry() const {
    return Lower(m_DeviceCountry);
}

std::string VexConCore::DeviceLanguage() const {
    return Lower(m_DeviceLanguage);
}

// ---------------------------------------------------------------- the connector

VexConnector* VexConnector::Instance() {
    HVXSetting::loadConfigData();
    auto& instance = PerEngine<ConnectorState>().instance;
    // Makes the connector on first use, on an object of its own that survives scene loads, so the
    // server address and the session key are not lost with a scene.
    if (!instance) {
        engine::GameObject* go = engine::GameObject::Create("VexConnector");
        engine::DontDestroyOnLoad(go);
        instance = go->AddComponent<VexConnector>();
    }
    return instance.get();
}

void VexConnector::Awake() {
    settings_ = PlatformSettings::FromSettings();
    m_AppPassword = settings_.appPassword;
    const std::string host = settings_.apiHost;
    SERVER_MOBILE_URL = (host.find("://") == std::string::npos ? "http://" + host : host) + "/zembrix_api/";
}

int64_t VexConnector::NowMillis() const {
    return static_cast<int64_t>(std::llround(engine::Engine::Get().time().unscaledTime * 1000.0));
}

void VexConnector::doInit() {
    // Leaving early on a second call keeps OnReply from being added to the helper's event again.
    if (helper) return;
    helper = gameObject()->GetComponent<WWWHelper>();
    if (!helper) helper = gameObject()->AddComponent<WWWHelper>();
    helper->OnHttpRequest.Add(this, [this](const WWWHelper::Reply& r) { OnReply(r); });
}

// Stores the flag and starts the address lookup, whichever value on has; at most one lookup runs
// at a time. The flag also changes what AppVersion returns.
void VexConnector::SetHVXDebugMode(bool on) {
    m_DebugMode = on;
    if (lookupRunning_) return;  // the running lookup reads the flag when its document arrives
    lookupRunning_ = true;
    StartCoroutine(WaitForRequestForRootIP(settings_.rootDocument));
}

// Compares whole host names, so an entry does not cover its subdomains, and neither scheme nor
// port counts. Without entries, only the host of SERVER_MOBILE_URL is allowed, which can change
// when SetRootIP installs another server.
bool VexConnector::MayFetchPictureFrom(std::string_view url) const {
    const auto host = HttpHost(url);
    if (!host) return false;
    if (settings_.pictureHosts.empty()) return host == HttpHost(SERVER_MOBILE_URL);
    return std::find(settings_.pictureHosts.begin(), settings_.pictureHosts.end(), *host) !=
           settings_.pictureHosts.end();
}

// Needs an address that ends in "/", as ServerAddress makes it; otherwise the version would run
// into the host or path before it.
void VexConnector::SetRootIP(std::string_view address) {
    SERVER_MOBILE_URL = std::string(address) + "v1.2/";
}

// STR_IP is taken by value because the coroutine outlives the call that started it. A failed
// lookup leaves SERVER_MOBILE_URL as it was and reports false. m_DebugMode is read only after the
// wait, so a change made meanwhile still decides which address is taken.
engine::Routine VexConnector::WaitForRequestForRootIP(std::string STR_IP) {
    engine::HttpOptions options;
    options.timeoutSeconds = settings_.timeoutSeconds;
    auto request = engine::Engine::Get().System<engine::HttpClient>().Get(STR_IP, options);
    co_await request->Wait();
    // Cleared before the events below, so a listener that calls SetHVXDebugMode can start a new
    // lookup at once.
    lookupRunning_ = false;
    std::string why;
    std::optional<std::string> address;
    if (!request->ok()) {
        why = request->errorMessage();
    } else {
        address = ServerAddressFromDocument(request->body(), m_DebugMode, why);
    }
    if (!address) {
        isConnected = false;
        engine::Log::Warning("platform services: the server address lookup at " + STR_IP + " failed: " + why);
        OnCheckServerConnection.Raise(false);
        co_return;
    }
    isConnected = true;
    // Comes before the event, so commands that a listener sends from it already go to the new
    // server.
    SetRootIP(*address);
    OnCheckServerConnection.Raise(true);
}

// ---------------------------------------------------------------- request bodies

engine::OrderedJson VexConnector::BuildRequestParamsForPost() const {
    // These are the fields the commands share. Numbers are written as text, and BuildRequestParams
    // depends on that: it reads each value as a string, so a field added here as a bare number
    // would break it.
    Json body = Json::object();
    body["appid"] = std::to_string(m_HVXAppId);
    body["apppw"] = m_AppPassword;
    body["appver"] = AppVersion();
    body["appvc"] = std::to_string(m_AppVersionCode);
    body["country"] = DeviceCountry();
    body["language"] = DeviceLanguage();
    body["dmodel"] = m_DeviceModel;
    body["dos"] = m_DeviceOS;
    body["market"] = std::to_string(m_MarketCode);
    body["scrwidth"] = std::to_string(m_DeviceScreenWidth);
    body["scrheight"] = std::to_string(m_DeviceScreenHeight);
    body["uniqid"] = UniqID();
    return body;
}

std::vector<std::pair<std::string, std::string>> VexConnector::BuildRequestParams() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [k, v] : BuildRequestParamsForPost().items())
        out.emplace_back(k, v.get<std::string>());
    return out;
}

std::string VexConnector::GetQueryParametersInString(
    const std::vector<std::pair<std::string, std::string>>& QSParameters) {
    std::string out;
    // Empty values are left out and each pair ends in "&", the last one too: a=1, an empty b and
    // c=3 give "a=1&c=3&".
    for (const auto& [k, v] : QSParameters)
        if (!v.empty()) out += k + "=" + v + "&";
    return out;
}

engine::OrderedJson VexConnector::Body(Command cmd) const {
    Json body = BuildRequestParamsForPost();
    body["cmd"] = std::to_string(static_cast<int>(cmd));
    return body;
}

// The command methods all send through here. The whole address, suffix included, is tested before
// anything leaves. A refusal is reported within the call itself, through Fail and then OnNoReply,
// so a caller has to be ready for that event before its command method returns.
void VexConnector::Post(Command cmd, const char* path, engine::OrderedJson body, std::string suffix) {
    if (!helper) return;  // not configured yet: nothing is sent
    const std::string url = SERVER_MOBILE_URL + path + suffix;
    if (!MayCarrySecrets(url)) {
        WWWHelper::Reply refused;
        refused.cmd = cmd;
        refused.path = std::string(path) + suffix;
        Fail(&refused, std::nullopt, "insecure address",
             "not sent to " + url +
                 ": the app password and the session key go only to https or loopback addresses");
        OnNoReply.Raise(cmd);
        return;
    }
    std::vector<std::pair<std::string, std::string>> headers;
    // Without a session key no header is sent at all, rather than an empty "Bearer ".
    if (!userData_.m_session_key.empty())
        headers.emplace_back("Authorization", "Bearer " + userData_.m_session_key);
    // The body becomes text here, before helper gets it, so the views passed to the command
    // methods need to last only for the call.
    helper->post(cmd, url, std::string(path) + suffix, engine::DumpJson(body), std::move(headers),
                 settings_.timeoutSeconds);
}

namespace {
std::string N(int n) {
    return std::to_string(n);
}
}  // namespace

void VexConnector::CheckUpdate() {
    Post(Command::CHECKUPDATE, API_APP_CHECK_UPDATE, Body(Command::CHECKUPDATE));
}

void VexConnector::IsUserAgree() {
    Post(Command::ISUSERAGREE, API_APP_ISUSERAGREE, Body(Command::ISUSERAGREE));
}

void VexConnector::PingCheck() {
    // Repeats the test in Post so that _pingTime keeps its value while doInit has not run.
    if (!helper) return;
    _pingTime = NowMillis();
    Post(Command::PINGCHECK, API_APP_PINGCHECK, Body(Command::PINGCHECK));
}

void VexConnector::PingResult() {
    Json b = Body(Command::PINGRESULT);
    b["timezone"] = "";
    // Sends _pingTime as it stands at this moment, so a PingCheck has to come first for the value
    // to mean anything.
    b["ping"] = std::to_string(_pingTime);
    Post(Command::PINGRESULT, API_APP_PINGRESULT, std::move(b));
}

void VexConnector::GetUniqID(std::string_view KEY, std::string_view EMAIL) {
    Json b = Body(Command::GETUNIQID);
    b["keyword"] = KEY;
    b["email"] = EMAIL;
    Post(Command::GETUNIQID, API_USER_GET_UNIQID, std::move(b));
}

void VexConnector::Login(std::string_view, std::string_view PASSWORD, std::string_view USERID) {
    Json b = Body(Command::LOGIN);
    b["password"] = PASSWORD;
    b["userid"] = USERID;
    Post(Command::LOGIN, API_USER_LOGIN, std::move(b));
}

void VexConnector::Logout(std::string_view UNIQID) {
    Json b = Body(Command::LOGOUT);
    // Overwrites the uniqid that the shared fields already hold, so the caller's id counts here,
    // not UniqID(). SavePlayerData and LoadPlayerData do the same.
    b["uniqid"] = UNIQID;
    Post(Command::LOGOUT, API_USER_LOGOUT, std::move(b));
}

void VexConnector::BindSNS(int SOCIAL_TYPE, std::string_view SNSID, std::string_view) {
    Json b = Body(Command::BINDSNS);
    b["social_type"] = N(SOCIAL_TYPE);
    b["snsid"] = SNSID;
    Post(Command::BINDSNS, API_USER_BIND_SNS, std::move(b));
}

void VexConnector::GetVerifyFriends(int SOCIAL_TYPE, VexText FRIEND_LIST) {
    Json b = Body(Command::VERIFYFRIENDS);
    b["social_type"] = N(SOCIAL_TYPE);
    b["friend_list"] = Nullable(FRIEND_LIST);
    Post(Command::VERIFYFRIENDS, API_USER_VERIFY_FRIENDS, std::move(b));
}

void VexConnector::SavePlayerData(std::string_view UNIQID, std::string_view KEY, std::string_view DATA) {
    Json b = Body(Command::SAVEPLAYERDATA);
    b["uniqid"] = UNIQID;
    b["keyword"] = KEY;
    b["data"] = DATA;
    Post(Command::SAVEPLAYERDATA, API_USER_SAVE_PLAYERDATA, std::move(b));
}

void VexConnector::LoadPlayerData(std::string_view UNIQID, std::string_view KEY) {
    Json b = Body(Command::LOADPLAYERDATA);
    b["uniqid"] = UNIQID;
    b["keyword"] = KEY;
    Post(Command::LOADPLAYERDATA, API_USER_LOAD_PLAYERDATA, std::move(b));
}

void VexConnector::UploadSaveFile(std::string_view UNIQID, std::string_view KEY, int VERSION,
                                  std::string_view DATA) {
    Json b = Body(Command::UPLOADSAVEFILE);
    // The id goes out as snsid here, while uniqid keeps its value from the shared fields;
    // DownloadSaveFile and ResetSaveFile follow the same pattern.
    b["snsid"] = UNIQID;
    b["keyword"] = KEY;
    b["version"] = N(VERSION);
    b["data"] = DATA;
    Post(Command::UPLOADSAVEFILE, API_USER_UPLOAD_SAVEFILE, std::move(b));
}

void VexConnector::DownloadSaveFile(std::string_view UNIQID, std::string_view, int VERSION) {
    Json b = Body(Command::DOWNLOADSAVEFILE);
    b["snsid"] = UNIQID;
    b["version"] = N(VERSION);
    Post(Command::DOWNLOADSAVEFILE, API_USER_DOWNLOAD_SAVEFILE, std::move(b));
}

void VexConnector::ResetSaveFile(std::string_view UNIQID, std::string_view KEY, std::string_view) {
    Json b = Body(Command::RESETSAVEFILE);
    b["snsid"] = UNIQID;
    b["keyword"] = KEY;
    Post(Command::RESETSAVEFILE, API_USER_RESET_SAVEFILE, std::move(b));
}

void VexConnector::GetUserType() {
    Post(Command::GETTYPE, API_USER_GET_TYPE, Body(Command::GETTYPE));
}

void VexConnector::SetPlayLog(int ACTION, int LABEL, int VALUE1, int VALUE2, std::string_view JSONDATA) {
    Json b = Body(Command::PLAYLOG);
    b["action"] = N(ACTION);
    b["label"] = N(LABEL);
    b["value1"] = N(VALUE1);
    b["value2"] = N(VALUE2);
    b["jsondata"] = JSONDATA;
    Post(Command::PLAYLOG, API_LOG_SET_PLAYLOG, std::move(b));
}

void VexConnector::SetCurrencyLog(int LEVEL, std::string_view TYPE, std::string_view LABEL, int VALUE,
                                  int TOTAL) {
    Json b = Body(Command::CURRENCYLOG);
    b["level"] = N(LEVEL);
    b["type"] = TYPE;
    b["label"] = LABEL;
    b["value"] = N(VALUE);
    b["total"] = N(TOTAL);
    Post(Command::CURRENCYLOG, API_LOG_SET_CURRENCYLOG, std::move(b));
}

void VexConnector::GetNoticeList() {
    Post(Command::NOTICELIST, API_NOTICE_GET_LIST, Body(Command::NOTICELIST));
}

void VexConnector::GetNoticeCount() {
    Post(Command::NOTICECOUNT, API_NOTICE_GET_COUNT, Body(Command::NOTICECOUNT));
}

void VexConnector::SetNoticeLog(int NOTICE_NO, int HOLD_TYPE) {
    Json b = Body(Command::SETNOTICELOG);
    b["notice_no"] = N(NOTICE_NO);
    b["hold_type"] = N(HOLD_TYPE);
    Post(Command::SETNOTICELOG, API_NOTICE_SET_LOG, std::move(b));
}

void VexConnector::GetGiftList() {
    Post(Command::GETGIFTLIST, API_GIFT_GET_LIST, Body(Command::GETGIFTLIST));
}

void VexConnector::SetGiftLog(int GIFTINFO_NO) {
    Json b = Body(Command::SETGIFTLOG);
    b["gift_no"] = N(GIFTINFO_NO);
    Post(Command::SETGIFTLOG, API_GIFT_SET_LOG, std::move(b));
}

void VexConnector::GetCouponList() {
    Post(Command::COUPONLIST, API_COUPON_GET_LIST, Body(Command::COUPONLIST));
}

void VexConnector::GetCouponVerify(std::string_view COUPON_NUM) {
    Json b = Body(Command::COUPONVERIFY);
    b["coupon_num"] = COUPON_NUM;
    Post(Command::COUPONVERIFY, API_COUPON_VERIFY, std::move(b));
}

void VexConnector::SetCouponLog(int COUPON_NO) {
    Json b = Body(Command::SETCOUPONLOG);
    b["coupon_no"] = N(COUPON_NO);
    Post(Command::SETCOUPONLOG, API_COUPON_SET_LOG, std::move(b));
}

// Builds the body of the three score commands, which differ only in cmd and path, so a field added
// here reaches PostScore, SetScore and AddScore alike. The optional texts stay in the body as null
// when absent.
void VexConnector::PostScoreLike(Command cmd, const char* path, int PERIOD, VexText KEYWORD, int POINT,
                                 int LEVEL, VexText NAME, VexText PHOTO_URL, VexText INFO) {
    Json b = Body(cmd);
    b["period"] = N(PERIOD);
    b["keyword"] = Nullable(KEYWORD);
    b["point"] = N(POINT);
    b["level"] = N(LEVEL);
    b["name"] = Nullable(NAME);
    b["photo_url"] = Nullable(PHOTO_URL);
    b["info"] = Nullable(INFO);
    Post(cmd, path, std::move(b));
}

void VexConnector::PostScore(int PERIOD, VexText KEYWORD, int POINT, int LEVEL, VexText NAME,
                             VexText PHOTO_URL, VexText INFO) {
    PostScoreLike(Command::POSTSCORE, API_RANK_POST_SCORE, PERIOD, std::move(KEYWORD), POINT, LEVEL,
                  std::move(NAME), std::move(PHOTO_URL), std::move(INFO));
}

void VexConnector::SetScore(int PERIOD, VexText KEYWORD, int POINT, int LEVEL, VexText NAME,
                            VexText PHOTO_URL, VexText INFO) {
    PostScoreLike(Command::SETSCORE, API_RANK_SET_SCORE, PERIOD, std::move(KEYWORD), POINT, LEVEL,
                  std::move(NAME), std::move(PHOTO_URL), std::move(INFO));
}

void VexConnector::AddScore(int PERIOD, VexText KEYWORD, int POINT, int LEVEL, VexText NAME,
                            VexText PHOTO_URL, VexText INFO) {
    PostScoreLike(Command::ADDSCORE, API_RANK_ADD_SCORE, PERIOD, std::move(KEYWORD), POINT, LEVEL,
                  std::move(NAME), std::move(PHOTO_URL), std::move(INFO));
}

void VexConnector::GetRankingList(VexText LOCAL, int PERIOD, VexText KEYWORD, int RANGE_MIN, int RANGE_MAX) {
    Json b = Body(Command::GETRANKLIST);
    b["local"] = Nullable(LOCAL);
    b["period"] = N(PERIOD);
    b["keyword"] = Nullable(KEYWORD);
    b["range_min"] = N(RANGE_MIN);
    b["range_max"] = N(RANGE_MAX);
    Post(Command::GETRANKLIST, API_RANK_GET_LIST, std::move(b));
}

void VexConnector::GetRankingListAroundMe(VexText LOCAL, int PERIOD, VexText KEYWORD, int RANGE_UPPER,
                                          int ROW_COUNT) {
    Json b = Body(Command::GETRANKLIST_AROUNDME);
    b["local"] = Nullable(LOCAL);
    b["period"] = N(PERIOD);
    b["keyword"] = Nullable(KEYWORD);
    b["range_upper"] = N(RANGE_UPPER);
    b["row_count"] = N(ROW_COUNT);
    Post(Command::GETRANKLIST_AROUNDME, API_RANK_GET_LISTAROUNDME, std::move(b));
}

// Uses the same path as GetRankingList but puts the device country, in lower case, into local; the
// separate command number in cmd marks which of the two requests was made.
void VexConnector::GetRankingListLocal(int PERIOD, VexText KEYWORD, int RANGE_MIN, int RANGE_MAX) {
    Json b = Body(Command::GETRANKLIST_LOCAL);
    b["local"] = DeviceCountry();
    b["period"] = N(PERIOD);
    b["keyword"] = Nullable(KEYWORD);
    b["range_min"] = N(RANGE_MIN);
    b["range_max"] = N(RANGE_MAX);
    Post(Command::GETRANKLIST_LOCAL, API_RANK_GET_LIST, std::move(b));
}

void VexConnector::GetFriendRankingList(VexText, int PERIOD, VexText KEYWORD, VexText FRIEND_LIST,
                                        int RANGE_MIN, int RANGE_MAX) {
    Json b = Body(Command::GETRANKLIST_FRIEND);
    b["local"] = DeviceCountry();
    b["period"] = N(PERIOD);
    b["keyword"] = Nullable(KEYWORD);
    b["friend_list"] = Nullable(FRIEND_LIST);
    b["range_min"] = N(RANGE_MIN);
    b["range_max"] = N(RANGE_MAX);
    Post(Command::GETRANKLIST_FRIEND, API_RANK_GET_FRIEND_LIST, std::move(b));
}

void VexConnector::GetRankEventList(VexText KEYWORD, int RANGE_MIN, int RANGE_MAX) {
    Json b = Body(Command::GETRANKLIST_EVENT);
    b["keyword"] = Nullable(KEYWORD);
    b["range_min"] = N(RANGE_MIN);
    b["range_max"] = N(RANGE_MAX);
    Post(Command::GETRANKLIST_EVENT, API_RANK_GET_EVENT_LIST, std::move(b));
}

void VexConnector::GetRankTime(int PERIOD) {
    Json b = Body(Command::GETRANKTIME);
    b["period"] = N(PERIOD);
    Post(Command::GETRANKTIME, API_RANK_GET_TIME, std::move(b));
}

// Shared by the three ad requests, which pass their own command and ad type. screen_width and
// ad_type go out as JSON numbers while limit and the shared scrwidth are text, so wrapping these
// two in N would change the types the server receives.
void VexConnector::AdList(Command cmd, int adType) {
    Json b = Body(cmd);
    b["screen_width"] = m_DeviceScreenWidth;
    b["ad_type"] = adType;
    b["limit"] = "5";
    Post(cmd, API_AD_GET_LIST, std::move(b));
}

void VexConnector::GetAdForExitWindow() {
    AdList(Command::ADLIST_EXIT, static_cast<int>(AdData::AdType::EXIT_WINDOW));
}

void VexConnector::GetAdForNewsBanner() {
    AdList(Command::ADLIST_NEWS, static_cast<int>(AdData::AdType::NEWS_BANNER));
}

void VexConnector::GetAdmobList() {
    AdList(Command::ADLIST_ADMOB, static_cast<int>(AdData::AdType::ADMOB));
}

// The ad number travels twice, in the body and at the end of the path: 7 adds "/7". The path
// handed to helper therefore differs from ad to ad, while cmd stays the same. SetAdView works the
// same way.
void VexConnector::SetAdClick(int AD_NO) {
    Json b = Body(Command::ADCLICK);
    b["ad_no"] = N(AD_NO);
    Post(Command::ADCLICK, API_AD_SET_CLICK, std::move(b), "/" + N(AD_NO));
}

void VexConnector::SetAdView(int AD_NO) {
    Json b = Body(Command::ADVIEW);
    b["ad_no"] = N(AD_NO);
    Post(Command::ADVIEW, API_AD_SET_VIEW, std::move(b), "/" + N(AD_NO));
}

void VexConnector::GetMailList() {
    Post(Command::GETMAILLIST, API_POBOX_GET_LIST, Body(Command::GETMAILLIST));
}

void VexConnector::GetMailCount() {
    Post(Command::GETMAILCOUNT, API_POBOX_GET_COUNT, Body(Command::GETMAILCOUNT));
}

void VexConnector::CheckMail(int MAIL_NO) {
    Json b = Body(Command::CHECKMAIL);
    b["mail_no"] = N(MAIL_NO);
    Post(Command::CHECKMAIL, API_POBOX_CHECK, std::move(b));
}

void VexConnector::SendMail(std::string_view SENDER_ID, std::string_view SENDER_NAME,
                            std::string_view RECIVER, std::string_view TITLE, std::string_view MESSAGE,
                            int ITEM_ID, int ITEM_COUNT) {
    Json b = Body(Command::SENDMAIL);
    b["sender_id"] = SENDER_ID;
    b["sender_name"] = SENDER_NAME;
    b["receiver"] = RECIVER;
    b["title"] = TITLE;
    b["message"] = MESSAGE;
    b["item_id"] = N(ITEM_ID);
    b["item_count"] = N(ITEM_COUNT);
    Post(Command::SENDMAIL, API_POBOX_SEND, std::move(b));
}

void VexConnector::GetTalkList(int GROUP_NO, int TYPE, int RANGE_MIN, int RANGE_MAX) {
    Json b = Body(Command::TALKLIST);
    b["group_no"] = N(GROUP_NO);
    b["type"] = N(TYPE);
    b["range_min"] = N(RANGE_MIN);
    b["range_max"] = N(RANGE_MAX);
    Post(Command::TALKLIST, API_TALK_GET_LIST, std::move(b));
}

void VexConnector::PostTalk(int TYPE, int PARENT_NO, int GROUP_NO, std::string_view USER_NAME,
                            std::string_view USER_PHOTO, std::string_view TITLE, std::string_view CONTENT,
                            int SECURITYMODE) {
    Json b = Body(Command::TALKPOST);
    b["type"] = N(TYPE);
    b["parent_no"] = N(PARENT_NO);
    b["group_no"] = N(GROUP_NO);
    // Taken from UniqID() and not from the caller, so the post carries the same id as uniqid in
    // the shared fields.
    b["user_id"] = UniqID();
    b["user_name"] = USER_NAME;
    b["user_photo"] = USER_PHOTO;
    b["title"] = TITLE;
    b["content"] = CONTENT;
    b["security"] = N(SECURITYMODE);
    Post(Command::TALKPOST, API_TALK_POST, std::move(b));
}

void VexConnector::GetCSTalkList(std::string_view CATEGORY, int RANGE_MIN, int RANGE_MAX) {
    Json b = Body(Command::CSLIST);
    b["user_id"] = UniqID();
    b["category"] = CATEGORY;
    b["range_min"] = N(RANGE_MIN);
    b["range_max"] = N(RANGE_MAX);
    Post(Command::CSLIST, API_CS_GET_LIST, std::move(b));
}

void VexConnector::PostCSTalk(std::string_view, std::string_view USER_NAME, std::string_view USER_PHOTO,
                              std::string_view CATEGORY, std::string_view MESSAGE) {
    Json b = Body(Command::CSPOST);
    b["user_id"] = UniqID();
    b["user_name"] = USER_NAME;
    b["user_photo"] = USER_PHOTO;
    b["category"] = CATEGORY;
    b["message"] = MESSAGE;
    Post(Command::CSPOST, API_CS_POST, std::move(b));
}

void VexConnector::SetCSRead(std::string_view CATEGORY, int NO) {
    Json b = Body(Command::CSREAD);
    b["user_id"] = UniqID();
    b["category"] = CATEGORY;
    b["no"] = N(NO);
    Post(Command::CSREAD, API_CS_READ, std::move(b));
}

// Sends no entry number, which is the difference from SetCSRead: the category alone says what is
// meant.
void VexConnector::SetCSReadAll(std::string_view CATEGORY) {
    Json b = Body(Command::CSREADALL);
    b["user_id"] = UniqID();
    b["category"] = CATEGORY;
    Post(Command::CSREADALL, API_CS_READALL, std::move(b));
}

void VexConnector::GetCSUnreadCount(std::string_view CATEGORY) {
    Json b = Body(Command::CSUNREADCOUNT);
    b["user_id"] = UniqID();
    b["category"] = CATEGORY;
    Post(Command::CSUNREADCOUNT, API_CS_GET_UNREADCOUNT, std::move(b));
}

void VexConnector::GetShopItemList(int STATE) {
    Json b = Body(Command::SHOPITEMLIST);
    b["state"] = N(STATE);
    Post(Command::SHOPITEMLIST, API_SHOP_GET_ITEM_LIST, std::move(b));
}

void VexConnector::SetPassto(std::string_view KEYWORD) {
    Json b = Body(Command::PASSTO);
    b["keyword"] = KEYWORD;
    // Post takes the body by value, so moving b spares a copy of the JSON; b must not be used
    // afterwards, here or in the other commands.
    Post(Command::PASSTO, API_URL_PASSTO, std::move(b));
}
