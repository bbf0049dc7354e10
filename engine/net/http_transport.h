#pragma once
// The HTTP library's side of one request. It lives in a module of its own (http_transport/), which the
// client loads at its first request: the library brings the TLS and compression libraries with it, which
// a run that sends nothing would otherwise load at every start.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpTransportRequest {
    std::string path;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;
    bool post = false;
    std::string body;  // POSTed as "application/json"
    double timeoutSeconds = 30.0;
    bool followRedirects = true;
    // With onData, the body goes piece by piece to it (false ends the transfer), each reply of a redirect
    // chain announced to onReply first; without, the reply holds the whole body.
    std::function<void()> onReply;
    std::function<bool(const char*, size_t)> onData;
};

struct HttpTransportReply {
    enum class Failure { None, ConnectionTimeout, Read, Write, Other };
    Failure failure = Failure::None;  // None: a reply came
    std::string failureText;          // the library's name of the failure
    int status = 0;
    std::string body;
};

class HttpTransportCall {
  public:
    virtual ~HttpTransportCall() = default;
    // Sends the request and waits for the reply; Stop from another thread ends the wait.
    virtual HttpTransportReply Perform(const HttpTransportRequest& request) = 0;
    virtual void Stop() = 0;
};

// The module's one entry: a call to `origin` (scheme://host[:port]), null when the library cannot address it.
using OpenHttpTransportCall = HttpTransportCall* (*)(const char* origin);
inline constexpr const char* kOpenHttpTransportCall = "engine_open_http_transport_call";

}  // namespace engine
