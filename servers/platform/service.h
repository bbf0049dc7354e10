#pragma once
// The platform-services operations: a request body posted to a path under "v1.2/" becomes one reply
// envelope, run in one store transaction. The HTTP front end (http_front.h) hands requests here; tests call
// it directly with a clock of their own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "servers/platform/store.h"

namespace platform {

// Refusal codes of the envelope's "result".
enum Refusal : int {
    kMalformed = -100,     // not a UTF-8 JSON object, too deep, too many keys, a NUL in a text, common fields
                           // missing or not text, a bad number or method, a compressed body
    kUnknownPath = -101,   // a path the server does not serve, or a command nothing sends
    kWrongCommand = -102,  // "cmd" is not the path's
    kTooLarge = -103,      // the body is over the limit
    kUnknownApp = -104,    // unknown app or wrong app password
    kWrongSession = -105,  // no session of the request's user, or a sender that is not that user
    kBadRange = -106,      // a reversed range, more than 100 rows, or a text over its length
    kStorageDown = -500,
};

struct ApiRequest {
    std::string method = "POST";
    std::string path;  // below "v1.2/": "user/login", "ad/setView/7"
    std::string contentType = "application/json";
    std::string contentEncoding;  // the "Content-Encoding" header: compressed bodies are refused
    std::string authorization;    // the "Authorization" header
    std::string body;
};

struct ApiReply {
    int status = 200;
    std::string body;  // the JSON envelope
    int result = 0;
    // True when the request reached its operation (refusals are not); then `journal` is the body with the
    // app password masked, when the service writes a journal.
    bool accepted = false;
    std::string journal;
    // For the server's own log: why the store failed (never sent to the client).
    std::string problem;
};

class Service {
  public:
    using Clock = std::function<int64_t()>;  // milliseconds since 1970
    explicit Service(Store& store, Clock now = SystemClock);

    ApiReply Handle(const ApiRequest& request);
    // The refusal for a body over the limit, naming the path's command when it has one.
    ApiReply TooLarge(std::string_view path);

    static int64_t SystemClock();

    // Whether replies carry their `journal` text (they do unless told): a server that writes no journal
    // has no use for the masked copy of every body.
    void WriteJournal(bool write) { journal_ = write; }

  private:
    void Touch(const std::string& keyHash, int64_t now);

    Store& store_;
    Clock now_;
    bool journal_ = true;
};

// The HTTP status a refusal travels with.
int StatusForResult(int result);

}  // namespace platform
