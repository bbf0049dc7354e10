/*
 * Builds the request bodies of the server's operations and sends them either straight into a
 * service in the test process or over HTTP to a running server. Both ways share the same common
 * app fields. A login returns a User, whose id then goes into the body and whose session goes into
 * a bearer header on later calls. The in-process way seeds its fresh store with app 1 before a
 * test can call it, so the password in the common fields is accepted.
 */
#pragma once
// Calls of the server's operations in the test process, on a store of either kind, with a clock the test
// moves.
#include <atomic>
#include <memory>
#include <string>

#include <httplib.h>

#include "engine/codec/json_record.h"
#include "servers/platform/seed.h"
#include "servers/platform/service.h"
#include "servers/platform/store.h"
#include "tests/support/platform_server.h"
#include "tests/support/temp_dir.h"

namespace testplatform {

using Json = engine::OrderedJson;

// App 1 with password "1234", ranking period 20 of one week from 2026-01-05.
inline constexpr const char* kBaseSeed = R"({"apps": [{"appid": 1, "password": "1234", "name": "Hero Merge"}],
    "periods": [{"appid": 1, "period": 20, "start": 1767571200, "seconds": 604800}]})";

struct User {
    std::string id;
    std::string session;
};

class Api {
  public:
    explicit Api(const std::string& kind) : fresh_(kind, dir_.path()) {
        store_ = platform::Store::Open(fresh_.url());
        service_ = std::make_unique<platform::Service>(*store_, [this] { return now.load(); });
        Seed(kBaseSeed);
    }

    // In milliseconds, while the seed counts in seconds: 1767657600 is 86400 after the period's
    // start, so tests begin one day into the week. It is atomic because the service reads it
    // through the lambda whenever it needs the time.
    std::atomic<int64_t> now{1767657600000};  // 2026-01-06 00:00 UTC

    platform::Store& store() { return *store_; }
    platform::Service& service() { return *service_; }
    const std::string& url() const { return fresh_.url(); }
    void Seed(const std::string& json) { platform::Seed(*store_, json, now.load()); }

    static Json Common(const std::string& uniqid, const std::string& country = "kr") {
        return {{"appid", "1"},       {"apppw", "1234"},  {"appver", "0.1"},  {"appvc", "1"},
                {"country", country}, {"language", "ko"}, {"dmodel", ""},     {"dos", ""},
                {"market", "20"},     {"scrwidth", "0"},  {"scrheight", "0"}, {"uniqid", uniqid}};
    }

    platform::ApiReply Raw(const std::string& path, const Json& body, const std::string& session = "") {
        platform::ApiRequest r;
        r.path = path;
        r.body = engine::DumpJson(body);
        if (!session.empty()) r.authorization = "Bearer " + session;
        return service_->Handle(r);
    }

    // The reply envelope of one operation for `user` (none: no uniqid, no session).
    Json Post(const std::string& path, int cmd, const Json& fields, const User* user = nullptr,
              const std::string& country = "kr") {
        Json body = Common(user ? user->id : "", country);
        body["cmd"] = std::to_string(cmd);
        // The fields are written last, so a test can override a common field or even cmd by naming
        // it.
        for (auto& [k, v] : fields.items())
            body[k] = v;
        return *engine::ParseJson(Raw(path, body, user ? user->session : "").body);
    }

    User Login(const std::string& deviceKey) {
        Json r = Post("user/getUniqID", 8, {{"keyword", deviceKey}, {"email", ""}});
        // Members absent from the reply become empty strings, so a refused login gives a User with
        // an empty session and does not throw.
        return {r.value("uniqid", ""), r.value("session_key", "")};
    }

  private:
    // The order matters: the store's location comes from dir_, and the service refers to the
    // store. Destruction runs backwards, so the service goes first and the directory last.
    testsupport::TempDir dir_;
    testsupport::FreshStore fresh_;
    std::unique_ptr<platform::Store> store_;
    std::unique_ptr<platform::Service> service_;
};

// The same calls over HTTP to a server on loopback, a connection each.
class HttpApi {
  public:
    explicit HttpApi(int port) : http_("127.0.0.1", port) {
        http_.set_read_timeout(std::chrono::seconds(20));
    }

    // The reply envelope; {"error": why} when no reply came, {"status": N} when it was not JSON.
    Json Post(const std::string& path, int cmd, const Json& fields, const User* user = nullptr) {
        Json body = Api::Common(user ? user->id : "");
        body["cmd"] = std::to_string(cmd);
        for (auto& [k, v] : fields.items())
            body[k] = v;
        httplib::Headers headers;
        // A user with an empty session still sends the header here, while Api::Raw() leaves it
        // out.
        if (user) headers.emplace("Authorization", "Bearer " + user->session);
        auto res = http_.Post(("/v1.2/" + path).c_str(), headers, engine::DumpJson(body), "application/json");
        if (!res) return Json{{"error", httplib::to_string(res.error())}};
        auto json = engine::ParseJson(res->body);
        return json ? *json : Json{{"status", res->status}};
    }
    User Login(const std::string& device) {
        Json r = Post("user/getUniqID", 8, {{"keyword", device}, {"email", ""}});
        return {r.value("uniqid", ""), r.value("session_key", "")};
    }
    httplib::Client& http() { return http_; }

  private:
    httplib::Client http_;
};

}  // namespace testplatform
