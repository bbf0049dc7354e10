#include "servers/platform/http_front.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace platform {

namespace {

constexpr int64_t kHandling = std::numeric_limits<int64_t>::max();

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* v = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return v ? v : "";
}

MHD_Result AccessCallback(void* cls, MHD_Connection* connection, const char* url, const char* method,
                          const char*, const char* upload, size_t* uploadSize, void** requestState) {
    return static_cast<HttpFront*>(cls)->Access(connection, url, method, upload, uploadSize, requestState)
               ? MHD_YES
               : MHD_NO;
}

void CompletedCallback(void* cls, MHD_Connection* connection, void** requestState,
                       MHD_RequestTerminationCode) {
    static_cast<HttpFront*>(cls)->Completed(connection, requestState);
}

void ConnectionCallback(void* cls, MHD_Connection* connection, void** socketState,
                        MHD_ConnectionNotificationCode code) {
    auto* front = static_cast<HttpFront*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        front->Opened(connection, socketState);
    else
        front->Closed(socketState);
}

void LogCallback(void* cls, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<HttpFront*>(cls)->Log(text);
}

// Connections the process may hold: each takes two descriptors (the library's and the front's own copy).
unsigned ConnectionLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
    }
    const rlim_t files = r.rlim_cur == RLIM_INFINITY ? 65536 : r.rlim_cur;
    return static_cast<unsigned>(std::clamp<rlim_t>(files > 256 ? (files - 128) / 2 : 64, 64, 16384));
}

}  // namespace

int ListenOn(const std::string& host, int port, int& bound, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        why = gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        // Address reuse lets a restart bind past connections still closing; port reuse is never asked for, so
        // a port another server listens on stays its own.
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            why = std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    bound = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return fd;
}

struct HttpFront::Connection {
    // The front's own copy of the socket: shutting it down ends a connection past its deadline, and the
    // descriptor cannot be reused by another connection while the copy is held.
    int fd = -1;
    // When the request now awaited began to be awaited (kHandling while one is being answered).
    std::atomic<int64_t> since{0};
    bool cut = false;
};

struct HttpFront::Pending {
    HttpRequest request;
    bool answered = false;
};

HttpFront::HttpFront(FrontOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

HttpFront::~HttpFront() {
    Stop(std::chrono::milliseconds(0));
}

void HttpFront::Start(int listenFd) {
    listenFd_ = listenFd;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    const bool tls = !options_.tlsCert.empty();
    // poll, not epoll: in libmicrohttpd 0.9.75's epoll loop a client that hung up in the middle of a body was
    // at times noticed only at the idle timeout, holding its request (and a stop) that long.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
    if (addr.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
    if (tls) flags |= MHD_USE_TLS;
    if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
        throw std::runtime_error("this build of libmicrohttpd has no TLS");
    {
        std::lock_guard lock(logMutex_);
        starting_ = true;
    }
    const MHD_OptionItem tlsItems[] = {
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(options_.tlsCert.c_str())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(options_.tlsKey.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    const MHD_OptionItem plainItems[] = {{MHD_OPTION_END, 0, nullptr}};
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &AccessCallback, this, MHD_OPTION_LISTEN_SOCKET, listenFd,
        MHD_OPTION_THREAD_POOL_SIZE, options_.threads, MHD_OPTION_CONNECTION_LIMIT, ConnectionLimit(),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.maxPerAddress, MHD_OPTION_CONNECTION_TIMEOUT,
        options_.idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.connectionMemory,
        MHD_OPTION_NOTIFY_COMPLETED, &CompletedCallback, this, MHD_OPTION_NOTIFY_CONNECTION,
        &ConnectionCallback, this, MHD_OPTION_EXTERNAL_LOGGER, &LogCallback, this, MHD_OPTION_ARRAY,
        tls ? tlsItems : plainItems, MHD_OPTION_END);
    std::string why;
    {
        std::lock_guard lock(logMutex_);
        starting_ = false;
        why = startError_;
    }
    if (!daemon_) {
        close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error(why.empty() ? "the HTTP front end cannot start" : why);
    }
    acceptorWake_ = eventfd(0, EFD_CLOEXEC);
    if (acceptorWake_ < 0 || MHD_quiesce_daemon(daemon_) != listenFd_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
        if (acceptorWake_ >= 0) close(acceptorWake_);
        acceptorWake_ = -1;
        close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("the HTTP front end cannot take its connections");
    }
    // Readable may still find no connection (the client gave up): accepting must not block then.
    fcntl(listenFd_, F_SETFL, fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    acceptor_ = std::thread([this] { Accept(); });
    reaper_ = std::thread([this] { Reap(); });
}

void HttpFront::Accept() {
    for (;;) {
        pollfd fds[] = {{listenFd_, POLLIN, 0}, {acceptorWake_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd =
            accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the clients waiting are taken once some close.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                poll(&fds[1], 1, 100);
            continue;
        }
        // The library closes the socket when it refuses it (its caps per address and in all).
        MHD_add_connection(daemon_, fd, reinterpret_cast<sockaddr*>(&addr), len);
    }
}

void HttpFront::Stop(std::chrono::milliseconds grace) {
    if (!daemon_) return;
    stopping_ = true;
    const uint64_t one = 1;
    if (write(acceptorWake_, &one, sizeof one) < 0) {
        // Not for an eventfd of this front's own, which one write cannot fill.
    }
    acceptor_.join();
    close(acceptorWake_);
    acceptorWake_ = -1;
    {
        std::unique_lock lock(pendingMutex_);
        pendingDone_.wait_for(lock, grace, [&] { return pending_ == 0; });
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    close(listenFd_);
    listenFd_ = -1;
    {
        std::lock_guard lock(connectionsMutex_);
        reaperStop_ = true;
    }
    reaperWake_.notify_all();
    reaper_.join();
}

void HttpFront::Log(const char* text) {
    std::lock_guard lock(logMutex_);
    // Only what explains a failed start is kept; a hostile client's mistakes are not worth a line each.
    if (starting_) {
        startError_ = text;
        while (!startError_.empty() && (startError_.back() == '\n' || startError_.back() == '.'))
            startError_.pop_back();
    }
}

void HttpFront::Opened(MHD_Connection* connection, void** socketState) {
    auto* c = new Connection;
    c->since = NowMs();
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
        c->fd = fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 3);
    *socketState = c;
    std::lock_guard lock(connectionsMutex_);
    connections_.insert(c);
}

void HttpFront::Closed(void** socketState) {
    auto* c = static_cast<Connection*>(*socketState);
    if (!c) return;
    {
        std::lock_guard lock(connectionsMutex_);
        connections_.erase(c);
    }
    if (c->fd >= 0) close(c->fd);
    delete c;
    *socketState = nullptr;
}

void HttpFront::Reap() {
    std::unique_lock lock(connectionsMutex_);
    while (!reaperStop_) {
        reaperWake_.wait_for(lock, std::chrono::milliseconds(200));
        const int64_t deadline = NowMs() - static_cast<int64_t>(options_.requestSeconds) * 1000;
        for (Connection* c : connections_) {
            const int64_t since = c->since;
            if (c->cut || c->fd < 0 || since == kHandling || since > deadline) continue;
            shutdown(c->fd, SHUT_RDWR);
            c->cut = true;
        }
    }
}

bool HttpFront::Access(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                       size_t* uploadSize, void** requestState) {
    auto* pending = static_cast<Pending*>(*requestState);
    if (!pending) {
        // The header section is here: from now on the request counts as under way.
        pending = new Pending;
        *requestState = pending;
        {
            std::lock_guard lock(pendingMutex_);
            ++pending_;
        }
        HttpRequest& r = pending->request;
        r.method = method;
        r.path = url;
        r.host = Header(connection, MHD_HTTP_HEADER_HOST);
        r.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
        r.contentEncoding = Header(connection, MHD_HTTP_HEADER_CONTENT_ENCODING);
        r.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
        const std::string length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
        uint64_t declared = 0;
        auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
        if (!length.empty() && (ec != std::errc() || declared > options_.maxBody)) r.tooLarge = true;
        // A body declared too large, or compressed, is refused before it is read at all.
        const bool encoded = !r.contentEncoding.empty() && r.contentEncoding != "identity";
        if (r.tooLarge || encoded) return Answer(connection, *pending);
        return true;
    }
    if (*uploadSize > 0) {
        HttpRequest& r = pending->request;
        if (!pending->answered && !r.tooLarge) {
            if (r.body.size() + *uploadSize > options_.maxBody) {
                // Chunked bodies carry no length: the rest is read and dropped, within the request deadline.
                r.tooLarge = true;
                std::string().swap(r.body);
            } else {
                r.body.append(upload, *uploadSize);
            }
        }
        *uploadSize = 0;
        return true;
    }
    if (pending->answered) return true;
    return Answer(connection, *pending);
}

bool HttpFront::Answer(MHD_Connection* connection, Pending& pending) {
    pending.answered = true;
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (auto* c = static_cast<Connection*>(info->socket_context)) c->since = kHandling;
    HttpReply reply;
    try {
        reply = handler_(pending.request);
    } catch (const std::exception&) {
        reply = {500, "text/plain; charset=utf-8", "the server failed\n"};
    }
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return false;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    // Once the server is stopping, a connection kept alive would only be cut after its next request.
    if (stopping_) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

void HttpFront::Completed(MHD_Connection* connection, void** requestState) {
    delete static_cast<Pending*>(*requestState);
    *requestState = nullptr;
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (auto* c = static_cast<Connection*>(info->socket_context)) c->since = NowMs();
    {
        std::lock_guard lock(pendingMutex_);
        --pending_;
    }
    pendingDone_.notify_all();
}

}  // namespace platform
