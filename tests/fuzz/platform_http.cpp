// The platform server's HTTP front end, in the process: an input is the bytes a client sends on one
// connection to a front on loopback, which then closes its sending side and reads what comes back. The
// front's handler records what reaches it. What must hold:
// - a request reaches the handler with at most the body limit, and one over it flagged, with no body;
// - a request that reached the handler is answered with an HTTP status line;
// - the front keeps serving (every input gets a fresh connection to the same front).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "servers/platform/http_front.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr size_t kMaxBody = 1024;

struct Front {
    Front() {
        platform::FrontOptions options;
        options.maxBody = kMaxBody;
        options.threads = 2;
        options.idleSeconds = 2;
        options.requestSeconds = 2;
        front = std::make_unique<platform::HttpFront>(options, [this](const platform::HttpRequest& r) {
            FUZZ_CHECK(r.body.size() <= kMaxBody);
            if (r.tooLarge) FUZZ_CHECK(r.body.empty());
            ++handled;
            return platform::HttpReply{200, "text/plain", "seen " + r.method + " " + r.path + "\n"};
        });
        std::string why;
        const int fd = platform::ListenOn("127.0.0.1", 0, port, why);
        FUZZ_CHECK(fd >= 0);
        front->Start(fd);
    }
    std::unique_ptr<platform::HttpFront> front;
    std::atomic<int> handled{0};
    int port = 0;
};

Front& TheFront() {
    static Front* front = new Front;
    return *front;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheFront();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Front& f = TheFront();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(f.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_CHECK(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    // A front that stops answering fails the read, not the program: the front's own deadlines end it.
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    const int before = f.handled;
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        reply.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (f.handled > before) FUZZ_CHECK(reply.starts_with("HTTP/1."));
    return 0;
}
