/*
 * Moves HTTP requests off the main thread and brings their outcomes back in a later frame. Send
 * queues a Job in the shared state; a worker passes it to Perform, which checks the address and
 * headers, makes the transport call and sorts the outcome into a Done; BeginFrame then fills the
 * caller's HttpRequest from it. The mutex in Shared guards the two queues, the stop flag and the
 * list of calls under way. The request handles and pending_ are touched by the main thread alone
 * and need no lock.
 */
#include "engine/net/http.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "engine/codec/text_encoding.h"
#include "engine/core/shared_library.h"
#include "engine/net/http_transport.h"
#include "engine/render/png.h"

namespace engine {

namespace {

// Carries its own copies of the address, body and options, so a worker never reads the
// HttpRequest. The texture is the one object shared with the handle, and is null unless the kind
// is Picture.
struct Job {
    uint64_t id = 0;
    HttpClient::Kind kind = HttpClient::Kind::Text;
    std::string url;
    std::string body;
    HttpOptions options;
    std::shared_ptr<Texture2D> texture;
};

// The id leads back to the entry in pending_. Status stays 0 when the request failed before a
// reply was accepted.
struct Done {
    uint64_t id = 0;
    int status = 0;
    std::string body;
    HttpError error = HttpError::None;
    std::string message;
};

struct SplitUrl {
    std::string origin;  // scheme://host[:port]
    std::string path;    // path and query
};

Result<SplitUrl> Split(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return Error{"the address holds spaces or control characters"};
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return Error{"not an absolute address"};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (scheme != "http" && scheme != "https") return Error{"only http and https addresses are fetched"};
    const size_t hostStart = colon + 3;
    const size_t pathStart = url.find_first_of("/?#", hostStart);
    // Without a path, pathStart is npos and the count is huge; substr cuts it at the end of the
    // text.
    std::string_view authority = url.substr(hostStart, pathStart - hostStart);
    if (authority.empty()) return Error{"the address has no host"};
    if (authority.find('@') != std::string_view::npos)
        return Error{"addresses with user names are not fetched"};
    std::string path = pathStart == std::string_view::npos ? "/" : std::string(url.substr(pathStart));
    // The fragment goes before the slash check: a bare "#top" becomes empty here and then "/".
    if (size_t hash = path.find('#'); hash != std::string::npos) path.erase(hash);
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    return SplitUrl{scheme + "://" + std::string(authority), path};
}

// The characters HTTP allows in a header name. A colon, space or line break would end the name
// early, so they are not among them.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Header texts come from game code and settings: nothing may add a line to the request.
bool IsValidHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (char c : name)
        if (!IsTokenChar(c)) return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

}  // namespace

// Owned jointly by the client and its workers. Hold the mutex for every access to the fields
// below.
struct HttpClient::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::deque<Job> jobs;
    std::deque<Done> done;
    // Raw pointers to calls that Perform owns. A call is listed and unlisted under the mutex and
    // destroyed only after that, so the destructor's Stop reaches living calls.
    std::vector<HttpTransportCall*> active;
};

namespace {

// The HTTP library's module, loaded at the first request and kept for the process (its TLS library keeps
// state and exit handlers of its own); null, with the loader's reason in `why`, when it cannot be loaded.
OpenHttpTransportCall HttpTransport(std::string& why) {
    // A function static is initialised once, and other workers arriving meanwhile wait for it. A
    // failed load is kept too, so every later request fails with the same reason and no new
    // attempt.
    static const std::pair<OpenHttpTransportCall, std::string> loaded =
        []() -> std::pair<OpenHttpTransportCall, std::string> {
        std::string reason;
        void* module = OpenLibrary(ENGINE_HTTP_TRANSPORT, reason);
        if (!module) return {nullptr, reason};
        std::string missing;
        auto open =
            reinterpret_cast<OpenHttpTransportCall>(FindSymbol(module, kOpenHttpTransportCall, missing));
        if (!open) return {nullptr, std::string("the module has no ") + missing};
        return {open, ""};
    }();
    why = loaded.second;
    return loaded.first;
}

// Runs on a worker, holding the mutex only to list and unlist the call, not during the network
// wait. Address and headers are checked first, so a bad request fails before the library is
// loaded.
Done Perform(Job& job, HttpClient::Shared& shared) {
    Done d;
    d.id = job.id;
    // Works on d by reference and returns a copy, so whatever was stored before the failure stays:
    // a Decode error on a 2xx reply still carries its status and body.
    auto fail = [&](HttpError kind, std::string message) {
        d.error = kind;
        d.message = std::move(message);
        return d;
    };
    auto url = Split(job.url);
    if (!url) return fail(HttpError::Network, url.error().message);
    HttpTransportRequest request;
    request.path = url->path;
    for (const auto& [name, value] : job.options.headers) {
        if (!IsValidHeader(name, value)) return fail(HttpError::Network, "invalid header \"" + name + "\"");
        request.headers.emplace_back(name, value);
    }

    std::string why;
    const OpenHttpTransportCall open = HttpTransport(why);
    if (!open) return fail(HttpError::Network, "cannot load the HTTP library: " + why);
    std::unique_ptr<HttpTransportCall> call(open(url->origin.c_str()));
    if (!call) return fail(HttpError::Network, "cannot reach " + url->origin);
    // Zero or a negative timeout means 30 seconds, not an endless wait.
    const double timeout = job.options.timeoutSeconds > 0 ? job.options.timeoutSeconds : 30.0;
    request.timeoutSeconds = timeout;
    request.followRedirects = job.options.followRedirects;
    {
        // Testing the flag and listing the call under one lock leaves no gap: either the
        // destructor finds the call and stops it, or the flag is seen here. Otherwise a call
        // listed too late would hold up the join until it ended by itself.
        std::lock_guard lock(shared.mutex);
        if (shared.stopping) return fail(HttpError::Network, "the client was shut down");
        shared.active.push_back(call.get());
    }
    const auto start = std::chrono::steady_clock::now();
    // A limited GET takes the body piece by piece and stops once it grows past the limit; each reply of a
    // redirect chain starts it anew.
    const size_t limit = job.kind == HttpClient::Kind::PostJson ? 0 : job.options.maxBodyBytes;
    std::string received;
    bool tooLong = false;
    if (job.kind == HttpClient::Kind::PostJson) {
        request.post = true;
        request.body = job.body;
    } else if (limit > 0) {
        request.onReply = [&] { received.clear(); };
        request.onData = [&](const char* data, size_t length) {
            // With a limit of 100 and 90 bytes held, a piece of 20 ends the transfer and none of
            // it is kept. A body of exactly 100 bytes passes.
            if (received.size() + length > limit) {
                tooLong = true;
                return false;
            }
            received.append(data, length);
            return true;
        };
    }
    HttpTransportReply res = call->Perform(request);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        // The pointer must leave the list before this function returns and destroys the call.
        std::lock_guard lock(shared.mutex);
        std::erase(shared.active, call.get());
    }
    using Failure = HttpTransportReply::Failure;
    // Ending the transfer from onData comes back as a transport failure, so the limit is tested
    // before the general failures, which would report a network error.
    if (res.failure != Failure::None && tooLong)
        return fail(HttpError::Decode, "the reply is longer than " + std::to_string(limit) + " bytes");
    if (res.failure != Failure::None) {
        // With a timeout of 30 s, a read failure after 27 s or more counts as a Timeout, one after
        // 5 s as a Network error.
        const Failure e = res.failure;
        // A read that gives up after the timeout is reported as a read failure; the time tells them apart.
        if (e == Failure::ConnectionTimeout ||
            ((e == Failure::Read || e == Failure::Write) && elapsed >= timeout * 0.9))
            return fail(HttpError::Timeout, "no reply within " + std::to_string(timeout) + " s");
        return fail(HttpError::Network, "network error: " + res.failureText);
    }
    d.status = res.status;
    d.body = limit > 0 ? std::move(received) : std::move(res.body);
    // Returns before the checks of the content, so an error page that is no picture or no UTF-8 is
    // reported by its status and keeps its body.
    if (d.status < 200 || d.status > 299) {
        d.error = HttpError::Status;
        d.message = "HTTP status " + std::to_string(d.status);
        return d;
    }
    if (job.kind == HttpClient::Kind::Text && !IsValidUtf8(d.body))
        return fail(HttpError::Decode, "the reply is not UTF-8 text");
    if (job.kind == HttpClient::Kind::Picture) {
        // The worker may write the texture without a lock, because HttpRequest::texture() gives it
        // out only once BeginFrame has marked the request done.
        if (auto why = TakePicture(AsBytes(d.body), job.options.maxPictureSide, *job.texture))
            return fail(HttpError::Decode, std::move(*why));
    }
    return d;
}

void WorkerLoop(std::shared_ptr<HttpClient::Shared> shared) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(shared->mutex);
            // The condition is tested before the first wait, so a job queued before this thread
            // started is not missed.
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            // Stopping wins over waiting jobs: whatever is still queued at shutdown is dropped,
            // not sent.
            if (shared->stopping) return;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        Done d = Perform(job, *shared);
        // The texture belongs to the main thread; this thread must never be the one that frees it.
        job.texture.reset();
        // The order matters: until BeginFrame takes this entry, pending_ holds the request and its
        // texture, so the reset above cannot drop the last reference.
        std::lock_guard lock(shared->mutex);
        shared->done.push_back(std::move(d));
    }
}

}  // namespace

std::optional<std::string> TakePicture(ByteView bytes, int maxSide, Texture2D& into) {
    int w = 0, h = 0;
    // A side of exactly maxSide passes. When the size cannot be read, the cap is skipped and the
    // decoder below reports the failure.
    if (maxSide > 0 && ReadPngSize(bytes, &w, &h) && (w > maxSide || h > maxSide))
        return "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
               std::to_string(maxSide) + " on a side";
    std::string why;
    if (!DecodePngInto(bytes, into, &why)) return "the reply is not a PNG picture: " + why;
    return std::nullopt;
}

HttpClient::HttpClient(Engine& engine) : engine_(engine), shared_(std::make_shared<Shared>()) {}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        for (HttpTransportCall* c : shared_->active)
            c->Stop();
    }
    // The lock is released by now, which the join needs: stopped calls take the mutex to unlist
    // themselves, and idle workers take it to see the flag.
    shared_->wake.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

// Reports nothing directly: even a malformed address comes back through BeginFrame as a failed
// request, so callers have one path for all errors.
std::shared_ptr<HttpRequest> HttpClient::Send(Kind kind, std::string_view url, std::string body,
                                              HttpOptions options) {
    auto request = std::make_shared<HttpRequest>();
    request->url_ = std::string(url);
    Job job;
    job.id = nextId_++;
    job.kind = kind;
    job.url = request->url_;
    job.body = std::move(body);
    job.options = std::move(options);
    if (kind == Kind::Picture) {
        request->texture_ = std::make_shared<Texture2D>(0, 0);
        job.texture = request->texture_;
    }
    // The frame number lets BeginFrame hold back a reply that arrives within the sending frame.
    // The entry also counts in the worker check below.
    pending_.emplace(job.id, Pending{request, engine_.time().frameCount});
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
    }
    // Threads start on demand: with one worker and two requests pending a second starts, up to
    // kWorkers. Further requests wait in the queue.
    if (workers_.size() < static_cast<size_t>(kWorkers) && workers_.size() < pending_.size())
        workers_.emplace_back(WorkerLoop, shared_);
    shared_->wake.notify_one();
    return request;
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string_view url, HttpOptions options) {
    return Send(Kind::Text, url, {}, std::move(options));
}
std::shared_ptr<HttpRequest> HttpClient::GetBytes(std::string_view url, HttpOptions options) {
    return Send(Kind::Bytes, url, {}, std::move(options));
}
std::shared_ptr<HttpRequest> HttpClient::GetPicture(std::string_view url, HttpOptions options) {
    return Send(Kind::Picture, url, {}, std::move(options));
}
std::shared_ptr<HttpRequest> HttpClient::PostJson(std::string_view url, std::string json,
                                                  HttpOptions options) {
    return Send(Kind::PostJson, url, std::move(json), std::move(options));
}

size_t HttpClient::completedWaiting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->done.size();
}

void HttpClient::BeginFrame() {
    const uint64_t frame = engine_.time().frameCount;
    std::deque<Done> ready;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->done.empty()) return;
        // Taking the whole queue in one swap keeps the lock short; the requests are filled in
        // without it.
        ready.swap(shared_->done);
    }
    std::deque<Done> later;
    for (Done& d : ready) {
        auto it = pending_.find(d.id);
        if (it == pending_.end()) continue;
        if (it->second.sentFrame >= frame) {
            later.push_back(std::move(d));  // sent earlier in this very frame
            continue;
        }
        HttpRequest& r = *it->second.request;
        r.status_ = d.status;
        r.body_ = std::move(d.body);
        r.error_ = d.error;
        r.message_ = std::move(d.message);
        r.done_ = true;
        // Drops the client's reference, so r must not be used after this. The request lives on
        // only where someone else holds it.
        pending_.erase(it);
    }
    if (!later.empty()) {
        std::lock_guard lock(shared_->mutex);
        // Goes back in front of whatever the workers finished meanwhile, which keeps the order of
        // completion.
        shared_->done.insert(shared_->done.begin(), std::make_move_iterator(later.begin()),
                             std::make_move_iterator(later.end()));
    }
}

}  // namespace engine
