#pragma once
// HTTP requests off the main thread, completed on it in a later frame.
//
//   auto reply = engine::Engine::Get().System<engine::HttpClient>().Get("https://example.com/list.json");
//   co_await reply->Wait();
//   if (reply->ok()) Show(reply->body());
//
// Requests run on worker threads the client owns. Completions are handed over at the start of a frame, in
// the order they finished, never within the frame that sent the request. https certificates are verified
// against the system's trusted roots and the address's host name.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/render/texture.h"

namespace engine {

enum class HttpError {
    None,
    Network,  // no reply: refused, unreachable, TLS or certificate failure, a bad address or header
    Status,   // a reply whose status is not 2xx; its body is kept
    Timeout,  // connecting or waiting for the reply took longer than the timeout
    Decode,   // a 2xx reply whose body is not what was asked for (text that is not UTF-8, a bad PNG)
};

struct HttpOptions {
    double timeoutSeconds = 30.0;  // for connecting, and for each wait for more of the reply
    std::vector<std::pair<std::string, std::string>> headers;
    // GETs: a reply body longer than this many bytes is dropped as it arrives (a Decode error); 0: no limit.
    size_t maxBodyBytes = 0;
    // GetPicture: a PNG wider or higher than this is refused before it is decoded (a Decode error); 0: none.
    int maxPictureSide = 0;
    // False: a redirect reply is the answer (a Status error), so headers and body never reach another
    // address than the one asked for.
    bool followRedirects = true;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
  public:
    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    bool ok() const { return done_ && error_ == HttpError::None; }

    // Read once done.
    int status() const { return status_; }  // 0 without a reply
    const std::string& body() const { return body_; }
    ByteView bytes() const { return AsBytes(body_); }
    HttpError error() const { return error_; }
    const std::string& errorMessage() const { return message_; }
    // GetPicture: the decoded picture once ok(), else null.
    std::shared_ptr<Texture2D> texture() const { return ok() ? texture_ : nullptr; }

    // For routines: co_await request->Wait(); the request stays alive while it is awaited.
    auto Wait() {
        return WaitUntil([self = shared_from_this()] { return self->isDone(); });
    }

  private:
    friend class HttpClient;
    std::string url_;
    bool done_ = false;
    int status_ = 0;
    std::string body_;
    HttpError error_ = HttpError::None;
    std::string message_;
    std::shared_ptr<Texture2D> texture_;
};

// What a downloaded picture must pass once its bytes are in: no side over `maxSide` (0: no cap), as its
// header says before anything is decoded, and a PNG that decodes into `into`. The failure's message, or
// nothing when `into` holds the picture; on a failure `into` is left as it was.
std::optional<std::string> TakePicture(ByteView bytes, int maxSide, Texture2D& into);

class HttpClient final : public EngineSystem {
  public:
    explicit HttpClient(Engine& engine);
    // Aborts the requests under way and joins the workers; their handles never complete.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A text reply: a body that is not UTF-8 is a Decode error.
    std::shared_ptr<HttpRequest> Get(std::string_view url, HttpOptions options = {});
    std::shared_ptr<HttpRequest> GetBytes(std::string_view url, HttpOptions options = {});
    // A PNG picture, decoded off the main thread into texture().
    std::shared_ptr<HttpRequest> GetPicture(std::string_view url, HttpOptions options = {});
    // POSTs `json` as "application/json" with the given headers.
    std::shared_ptr<HttpRequest> PostJson(std::string_view url, std::string json, HttpOptions options = {});

    void BeginFrame() override;

    // Requests sent and not yet handed over; of those, the ones whose reply is in and waits for a frame.
    size_t pendingCount() const { return pending_.size(); }
    size_t completedWaiting() const;

    enum class Kind { Text, Bytes, Picture, PostJson };
    struct Shared;

  private:
    struct Pending {
        std::shared_ptr<HttpRequest> request;
        uint64_t sentFrame;
    };
    std::shared_ptr<HttpRequest> Send(Kind kind, std::string_view url, std::string body, HttpOptions options);

    static constexpr int kWorkers = 4;
    Engine& engine_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, Pending> pending_;
};

}  // namespace engine
