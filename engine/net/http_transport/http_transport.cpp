// The module behind engine/net/http_transport.h: cpp-httplib, verifying https certificates.
#include "engine/net/http_transport.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

namespace {

// Keeps apart the failures from which the client tells a timeout from a network error. The rest
// become Other, and their name still travels in failureText.
HttpTransportReply::Failure FailureOf(httplib::Error e) {
    switch (e) {
        case httplib::Error::ConnectionTimeout:
            return HttpTransportReply::Failure::ConnectionTimeout;
        case httplib::Error::Read:
            return HttpTransportReply::Failure::Read;
        case httplib::Error::Write:
            return HttpTransportReply::Failure::Write;
        default:
            return HttpTransportReply::Failure::Other;
    }
}

// Serves one request: the client opens a call, runs Perform once and deletes it.
class HttplibCall final : public HttpTransportCall {
  public:
    explicit HttplibCall(const char* origin) : client_(origin) {}
    bool valid() const { return client_.is_valid(); }

    HttpTransportReply Perform(const HttpTransportRequest& request) override {
        // 1.5 seconds become 1500000 microseconds. The value bounds connecting, each read and each
        // write separately, so a whole transfer may take longer.
        const auto micros = std::chrono::microseconds(static_cast<int64_t>(request.timeoutSeconds * 1e6));
        client_.set_connection_timeout(micros);
        client_.set_read_timeout(micros);
        client_.set_write_timeout(micros);
        client_.set_follow_location(request.followRedirects);
        client_.enable_server_certificate_verification(true);
        client_.set_keep_alive(false);
        httplib::Headers headers;
        for (const auto& [name, value] : request.headers)
            headers.emplace(name, value);
        // An empty onData selects the plain GET, since calling an empty std::function throws. In
        // the streaming form the body goes to onData and reply.body is not where the caller finds
        // it.
        httplib::Result res =
            request.post ? client_.Post(request.path, headers, request.body, "application/json")
            : !request.onData
                ? client_.Get(request.path, headers)
                : client_.Get(
                      request.path, headers,
                      [&](const httplib::Response&) {
                          if (request.onReply) request.onReply();
                          return true;
                      },
                      [&](const char* data, size_t length) { return request.onData(data, length); });
        HttpTransportReply reply;
        // A false result holds no response, so res may be dereferenced only past this return.
        if (!res) {
            reply.failure = FailureOf(res.error());
            reply.failureText = httplib::to_string(res.error());
            return reply;
        }
        reply.status = res->status;
        reply.body = std::move(res->body);
        return reply;
    }

    void Stop() override { client_.stop(); }

  private:
    httplib::Client client_;
};

}  // namespace

}  // namespace engine

// C linkage keeps the symbol's name unmangled, so it can be looked up by the text in
// kOpenHttpTransportCall; the two must match.
extern "C" engine::HttpTransportCall* engine_open_http_transport_call(const char* origin) {
    auto call = std::make_unique<engine::HttplibCall>(origin);
    // release() hands ownership to the caller, who must delete the call. An invalid one is deleted
    // here.
    return call->valid() ? call.release() : nullptr;
}
