/*
 * Sends a JSON body by HTTP and later raises OnHttpRequest with the outcome. post starts a
 * coroutine and returns; the coroutine waits, copies the finished request into a Reply and raises
 * the event. If a sender is set, it receives the request instead and the path ends there.
 */
#include "platform_services/www_helper.h"

#include <exception>

#include "engine/core/log.h"

void WWWHelper::post(VexDefine::Command cmd, std::string url, std::string path, std::string json,
                     std::vector<std::pair<std::string, std::string>> headers, double timeoutSeconds) {
    if (sender_) {
        sender_(Request{cmd, std::move(url), std::move(path), std::move(json), std::move(headers)});
        return;
    }
    engine::HttpOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.headers = std::move(headers);
    options.followRedirects = false;  // the body and the session key go to the address asked for only
    auto request = engine::Engine::Get().System<engine::HttpClient>().PostJson(url, std::move(json), options);
    StartCoroutine(WaitForRequestPost(cmd, std::move(path), std::move(request)));
}

engine::Routine WWWHelper::WaitForRequestPost(VexDefine::Command cmd, std::string path,
                                              std::shared_ptr<engine::HttpRequest> request) {
    // The coroutine holds its own shared_ptr, which keeps the request alive after post has
    // returned. Its fields are read only once the wait is over.
    co_await request->Wait();
    Reply reply;
    reply.cmd = cmd;
    reply.path = std::move(path);
    reply.error = request->error();
    reply.status = request->status();
    reply.body = request->body();
    reply.errorMessage = request->errorMessage();
    // A handler's exception ends this reply's handling only.
    try {
        OnHttpRequest.Raise(reply);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("platform services: a reply handler failed: ") + e.what());
    }
}
