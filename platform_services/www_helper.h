#pragma once
// The connector's HTTP component: posts one request body and hands what came back to its subscribers in a
// later frame, on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/net/http.h"
#include "platform_services/vex_define.h"
#include "platform_services/vex_event.h"

class WWWHelper : public engine::Component {
  public:
    // What a request gave: a reply body (also with an error status), or no reply at all.
    struct Reply {
        VexDefine::Command cmd = VexDefine::Command::PUBLICKEY;
        std::string path;  // the operation's path, for messages
        engine::HttpError error = engine::HttpError::None;
        int status = 0;
        std::string body;
        std::string errorMessage;
        bool hasBody() const {
            return error == engine::HttpError::None || error == engine::HttpError::Status;
        }
    };

    // What goes out: the address, the operation's path and the body.
    struct Request {
        VexDefine::Command cmd = VexDefine::Command::PUBLICKEY;
        std::string url;
        std::string path;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    using Sender = std::function<void(const Request&)>;

    VexEvent<const Reply&> OnHttpRequest;
    int requestId = 0;

    // Requests go to the engine's HTTP client unless a sender is set here (tests record them instead; no
    // reply follows).
    void SetSender(Sender sender) { sender_ = std::move(sender); }

    // Posts `json` as "application/json" to `url` and returns at once.
    void post(VexDefine::Command cmd, std::string url, std::string path, std::string json,
              std::vector<std::pair<std::string, std::string>> headers, double timeoutSeconds);

  private:
    Sender sender_;
    engine::Routine WaitForRequestPost(VexDefine::Command cmd, std::string path,
                                       std::shared_ptr<engine::HttpRequest> request);
};
