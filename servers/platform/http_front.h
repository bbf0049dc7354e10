#pragma once
// The server's HTTP front end, on libmicrohttpd: a few threads each wait on many connections at once (poll),
// so a client that sends slowly holds only its own connection's memory, never a worker. Each connection is capped
// in memory (the header section with it), each client address in connections, and each request must arrive
// whole within a deadline; bodies over the limit are refused in every transfer form.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

struct MHD_Daemon;
struct MHD_Connection;

namespace platform {

struct HttpRequest {
    std::string method;
    std::string path;  // decoded, without the query
    std::string host;  // the headers the server reads
    std::string contentType;
    std::string contentEncoding;
    std::string authorization;
    std::string body;
    // The body was over the limit: it was not kept (`body` is empty) and the request must be refused.
    bool tooLarge = false;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};

struct FrontOptions {
    size_t maxBody = 262144;
    unsigned maxPerAddress = 128;     // open connections of one client address; 0: no cap
    unsigned requestSeconds = 30;     // a request must arrive whole this long after its connection is ready
    unsigned idleSeconds = 10;        // a connection that sends nothing this long is closed
    size_t connectionMemory = 32768;  // per connection: the header section and the I/O buffers
    unsigned threads = 16;
    std::string tlsCert;  // PEM texts; both empty: plain HTTP
    std::string tlsKey;
};

// A socket listening on `host`:`port` (0: a free port, written to `bound`), or -1 with the reason in `why`.
// A port another process listens on is refused, never shared.
int ListenOn(const std::string& host, int port, int& bound, std::string& why);

class HttpFront {
  public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    HttpFront(FrontOptions options, Handler handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Serves on `listenFd` (bound and listening), which the front then owns. Throws std::runtime_error when
    // it cannot start (for TLS: a certificate or key it cannot load).
    void Start(int listenFd);
    // Takes no more connections, lets the requests under way be answered (waiting at most `grace`), then
    // closes every connection.
    void Stop(std::chrono::milliseconds grace);

    // For the callbacks of the library.
    struct Connection;
    struct Pending;
    bool Access(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                size_t* uploadSize, void** requestState);
    void Completed(MHD_Connection* connection, void** requestState);
    void Opened(MHD_Connection* connection, void** socketState);
    void Closed(void** socketState);
    void Log(const char* text);

  private:
    bool Answer(MHD_Connection* connection, Pending& pending);
    void Reap();
    void Accept();

    FrontOptions options_;
    Handler handler_;
    MHD_Daemon* daemon_ = nullptr;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    // Connections are taken here and handed to the library, which spreads them over its threads; accepting
    // on their own, the threads that happen to be awake take most of them, and a thread answers its
    // connections one at a time.
    std::thread acceptor_;
    int acceptorWake_ = -1;  // an eventfd: readable once the acceptor is to end

    // Requests whose header section has arrived and which are not yet answered.
    std::mutex pendingMutex_;
    std::condition_variable pendingDone_;
    int pending_ = 0;

    // Open connections, for the request deadline.
    std::mutex connectionsMutex_;
    std::unordered_set<Connection*> connections_;
    std::condition_variable reaperWake_;
    bool reaperStop_ = false;
    std::thread reaper_;

    std::mutex logMutex_;
    bool starting_ = false;
    std::string startError_;
};

}  // namespace platform
