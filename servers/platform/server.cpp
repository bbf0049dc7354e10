/*
 * Turns a command line into either a running HTTP server or a one-time load of operator content.
 * Main picks the command; for a server, ParseServe checks the options before Serve opens the
 * store, the journal, the certificate and the port, in that order, and a failure in one of them
 * ends the program with a message. A request then goes to the game operations, whose accepted
 * calls are also journaled, to a small document naming the server's own address, or to a file of a
 * folder. The main thread meanwhile waits for a stop signal and then lets the front finish.
 */
#include "servers/platform/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/codec/json_record.h"
#include "servers/platform/http_front.h"
#include "servers/platform/seed.h"
#include "servers/platform/service.h"
#include "servers/platform/store.h"

namespace platform {

namespace {

constexpr const char* kUsage =
    "usage: platform-server serve [--bind ADDRESS] [--port N] [--storage URL] [--max-body BYTES]\n"
    "                             [--max-per-address N] [--request-timeout SECONDS]\n"
    "                             [--files DIR] [--journal FILE] [--tls-cert FILE --tls-key FILE]\n"
    "       platform-server seed --storage URL FILE\n"
    "storage: sqlite:PATH (default sqlite:platform.db) or postgresql://...\n";

// A fault in the command line, thrown while options are read and caught in Main, which prints it
// with the usage and returns 2. It does not derive from std::exception, so a handler for that type
// lets it pass.
struct BadOption {
    std::string message;
};

// Digits only, so a sign, a space or a unit is refused. Up to 18 digits always fit a long long, so
// stoll cannot throw: "512" gives 512, "-1" and "5k" give nothing.
std::optional<long long> WholeNumber(const std::string& s) {
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(s);
}

// Decides whether plain HTTP may be served. The top byte of an IPv4 address settles it, so the
// whole 127 block counts. Another host name is not looked up and counts as not loopback.
bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

bool IsWildcard(const std::string& host) {
    return host == "0.0.0.0" || host == "::";
}

// One JSON line per accepted request, written whole under a lock. The file is the owner's alone: it holds
// what players sent.
class Journal {
  public:
    explicit Journal(const std::string& path) {
        if (path.empty()) return;
        // The mode applies only when open creates the file.
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        struct stat st {};
        // A journal that was there before may have wider rights, so they are narrowed here.
        // Something that is not a regular file, such as a terminal or a pipe, keeps its own.
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, 0600);
        if (fd >= 0) file_ = fdopen(fd, "a");
        if (!file_) {
            // Kept before close, which may set errno itself.
            const int why = errno;
            if (fd >= 0) close(fd);
            throw std::runtime_error("cannot open the journal " + path + ": " + std::strerror(why));
        }
    }
    ~Journal() {
        if (file_) std::fclose(file_);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Does nothing when no path was given, so callers need no check. The body goes in as one JSON
    // string, its quotes and line breaks escaped, so it cannot break the record into several
    // lines.
    void Write(const std::string& path, const std::string& body, int64_t nowMs) {
        if (!file_) return;
        engine::OrderedJson line = {{"at", nowMs}, {"path", path}, {"body", body}};
        const std::string text = engine::DumpJson(line) + "\n";
        // The text is built before the lock is taken. The flush under the lock hands the record to
        // the system before another thread writes.
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
    }

  private:
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

// Chosen by the extension alone, compared as written: ".PNG" falls through to the binary type.
const char* ContentType(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".webp") return "image/webp";
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// A file below `root` for a request path made only of plain names: no "..", no hidden names, nothing outside
// the folder even through a link.
std::optional<std::filesystem::path> FileBelow(const std::filesystem::path& root, const std::string& rel) {
    if (rel.empty() || rel.size() > 512) return std::nullopt;
    std::filesystem::path path = root;
    size_t at = 0;
    // Runs once more when `at` equals the length, so an empty last part is seen: "a/" gives "a"
    // and then "", and is refused, as "a//b" is.
    while (at <= rel.size()) {
        size_t slash = rel.find('/', at);
        if (slash == std::string::npos) slash = rel.size();
        const std::string part = rel.substr(at, slash - at);
        if (part.empty() || part[0] == '.' ||
            part.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") !=
                std::string::npos)
            return std::nullopt;
        path /= part;
        at = slash + 1;
    }
    std::error_code ec;
    // Links are resolved here, so the checks below see where the file really lies. A missing file
    // also ends here, through the error code.
    const auto real = std::filesystem::canonical(path, ec);
    if (ec || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    const auto base = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    // Compared part by part, not as text: with a root of /srv/files, the path /srv/files2/a
    // differs at "files2" and is refused.
    auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (b != base.end()) return std::nullopt;
    return real;
}

// An option given twice keeps its last value. Throws BadOption on an unknown name, a missing value
// or a number out of range; the rules that span several options are checked once all are read.
ServeOptions ParseServe(const std::vector<std::string>& args) {
    ServeOptions o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the value, so the loop does not read it as the next option.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw BadOption{a + " needs a value"};
            return args[++i];
        };
        if (a == "--bind") {
            o.bind = value();
            if (o.bind.empty()) throw BadOption{"--bind needs an address"};
        } else if (a == "--port") {
            auto n = WholeNumber(value());
            // Port 0 passes: the system then picks a free one, and Serve prints the port that
            // ListenOn hands back.
            if (!n || *n > 65535) throw BadOption{"--port takes a number from 0 to 65535"};
            o.port = static_cast<int>(*n);
        } else if (a == "--storage") {
            o.storage = value();
        } else if (a == "--max-body") {
            auto n = WholeNumber(value());
            if (!n || *n < 1024 || *n > (64LL << 20))
                throw BadOption{"--max-body takes bytes from 1024 to 67108864"};
            o.maxBody = static_cast<size_t>(*n);
        } else if (a == "--max-per-address") {
            auto n = WholeNumber(value());
            if (!n || *n > 100000)
                throw BadOption{"--max-per-address takes a number from 0 (no cap) to 100000"};
            o.maxPerAddress = static_cast<unsigned>(*n);
        } else if (a == "--request-timeout") {
            auto n = WholeNumber(value());
            if (!n || *n < 1 || *n > 3600) throw BadOption{"--request-timeout takes seconds from 1 to 3600"};
            o.requestTimeout = static_cast<unsigned>(*n);
        } else if (a == "--files") {
            o.files = value();
            std::error_code ec;
            if (!std::filesystem::is_directory(o.files, ec))
                throw BadOption{"--files: " + o.files + " is not a folder"};
        } else if (a == "--journal") {
            o.journal = value();
        } else if (a == "--tls-cert") {
            o.tlsCert = value();
        } else if (a == "--tls-key") {
            o.tlsKey = value();
        } else {
            throw BadOption{"unknown option " + a};
        }
    }
    if (o.tlsCert.empty() != o.tlsKey.empty()) throw BadOption{"--tls-cert and --tls-key go together"};
    // Plain HTTP can be read on the way, so without a certificate it may not leave the machine. A
    // wildcard address is not loopback either and needs one too.
    if (o.tlsCert.empty() && !IsLoopback(o.bind))
        throw BadOption{
            "plain HTTP is served only on a loopback address; give --tls-cert and --tls-key to bind " +
            o.bind};
    return o;
}

// A whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    // An empty file gives an empty text: inserting no characters marks `buf` as failed, not `in`.
    if (!in && !in.eof()) return std::nullopt;
    return buf.str();
}

HttpReply Json(int status, std::string body) {
    return {status, "application/json; charset=utf-8", std::move(body)};
}

HttpReply Text(int status, std::string body) {
    return {status, "text/plain; charset=utf-8", std::move(body)};
}

// Returns 1 when something it needs cannot be used and 0 after a stop signal. The handlers hold
// references to locals of this function, so `http` is declared after them and is destroyed first.
int Serve(const ServeOptions& o, std::ostream& out, std::ostream& err) {
    // Signals go to one waiting thread; every thread the server starts inherits this mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    SqliteWithoutMemoryStatistics();

    std::unique_ptr<Store> store;
    try {
        store = Store::Open(o.storage);
    } catch (const StoreError& e) {
        err << "platform-server: " << e.what() << "\n";
        return 1;
    }
    std::unique_ptr<Journal> journal;
    try {
        journal = std::make_unique<Journal>(o.journal);
    } catch (const std::exception& e) {
        err << "platform-server: " << e.what() << "\n";
        return 1;
    }

    FrontOptions front;
    front.maxBody = o.maxBody;
    front.maxPerAddress = o.maxPerAddress;
    front.requestSeconds = o.requestTimeout;
    const bool tls = !o.tlsCert.empty();
    if (tls) {
        auto cert = ReadFile(o.tlsCert), key = ReadFile(o.tlsKey);
        if (!cert || !key) {
            err << "platform-server: cannot read " << (cert ? o.tlsKey : o.tlsCert) << "\n";
            return 1;
        }
        front.tlsCert = std::move(*cert);
        front.tlsKey = std::move(*key);
    }

    Service service(*store);
    service.WriteJournal(!o.journal.empty());
    const std::filesystem::path files = o.files;
    const std::string scheme = tls ? "https" : "http";
    // An IPv6 address needs brackets before a port can follow: "::1" becomes "[::1]".
    const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    // Starts as the port asked for and is handed to ListenOn to fill in. The handlers capture it
    // by reference, so a request sees the port in use even when 0 was asked.
    int port = o.port;

    auto api = [&](const HttpRequest& req) {
        // Drops the six characters of "/v1.2/", leaving a name such as "user/login".
        const std::string path = req.path.substr(6);
        if (req.tooLarge) return Json(413, service.TooLarge(path).body);
        ApiRequest r;
        r.method = req.method;
        r.path = path;
        r.contentType = req.contentType;
        r.contentEncoding = req.contentEncoding;
        r.authorization = req.authorization;
        r.body = req.body;
        ApiReply reply = service.Handle(r);
        // The detail of a failure goes to the operator's stream only; the client gets a general
        // text.
        if (!reply.problem.empty()) err << "platform-server: " << reply.problem << std::endl;
        // A refused request is not journaled, but an accepted one with a negative result, such as
        // an unknown coupon, is.
        if (reply.accepted) journal->Write("v1.2/" + r.path, reply.journal, Service::SystemClock());
        return Json(reply.status, std::move(reply.body));
    };
    // The root document names this server for both the release and the debug build.
    auto root = [&](const HttpRequest& req) {
        std::string self = host + ":" + std::to_string(port);
        // A wildcard is no address a client could connect to, so the host the client asked for is
        // given back, if it is short and made of host characters. Otherwise the bound address
        // stays.
        if (IsWildcard(o.bind)) {
            const std::string& asked = req.host;
            if (!asked.empty() && asked.size() < 256 &&
                asked.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-:[]") ==
                    std::string::npos)
                self = asked;
        }
        const std::string address = scheme + "://" + self + "/";
        engine::OrderedJson doc = {{"release_ip", address}, {"debug_ip", address}};
        return Json(200, engine::DumpJson(doc));
    };
    auto file = [&](const HttpRequest& req) {
        auto found = FileBelow(files, req.path.substr(7));
        std::optional<std::string> bytes = found ? ReadFile(*found) : std::nullopt;
        if (!bytes) return Text(404, "not found\n");
        return HttpReply{200, ContentType(*found), std::move(*bytes)};
    };
    auto handle = [&](const HttpRequest& req) {
        // Comes before the size check because the operations answer an oversized body with a JSON
        // reply of their own.
        if (req.path.starts_with("/v1.2/")) return api(req);
        if (req.tooLarge) return Text(413, "the body is over the size limit\n");
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (get && req.path == "/zembrix_api.json") return root(req);
        if (get && !files.empty() && req.path.starts_with("/files/")) return file(req);
        return Text(404, "not found\n");
    };

    std::string why;
    const int listenFd = ListenOn(o.bind, o.port, port, why);
    if (listenFd < 0) {
        err << "platform-server: cannot listen on " << host << ":" << o.port << ": " << why << "\n";
        return 1;
    }
    HttpFront http(front, handle);
    try {
        http.Start(listenFd);
    } catch (const std::exception& e) {
        if (tls)
            err << "platform-server: cannot load the certificate " << o.tlsCert << " with the key "
                << o.tlsKey << ": " << e.what() << "\n";
        else
            err << "platform-server: cannot serve on " << host << ":" << port << ": " << e.what() << "\n";
        return 1;
    }
    out << "listening on " << scheme << "://" << host << ":" << port << "/" << std::endl;
    err << "platform-server: serving " << store->name() << std::endl;

    int signal = 0;
    // Takes one of the two signals blocked at the top; without that mask the signal would end the
    // process at once.
    sigwait(&stopSignals, &signal);
    // The requests under way are answered first; none may take longer to arrive than its deadline.
    http.Stop(std::chrono::seconds(o.requestTimeout + 5));
    return 0;
}

// Reads the whole file and loads it in one go. Wrong options are thrown before the store is
// opened, so a mistyped command leaves it untouched.
int SeedCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string storage, file;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--storage") {
            if (i + 1 >= args.size()) throw BadOption{"--storage needs a value"};
            storage = args[++i];
        } else if (args[i].starts_with("--")) {
            throw BadOption{"unknown option " + args[i]};
        } else if (file.empty()) {
            file = args[i];
        } else {
            throw BadOption{"seed takes one file"};
        }
    }
    if (storage.empty() || file.empty()) throw BadOption{"seed needs --storage URL and a FILE"};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "platform-server: cannot read " << file << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::unique_ptr<Store> store;
    try {
        store = Store::Open(storage);
        SeedCounts n = Seed(*store, text.str(), Service::SystemClock());
        out << "seeded " << n.Summary() << "\n";
        return 0;
    } catch (const StoreError& e) {
        err << "platform-server: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // What Seed finds wrong in the content lands here, so the message names the file; trouble
        // with the store is caught above and does not.
        err << "platform-server: " << file << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

// Wrong use prints the usage on `err` and returns 2, while help that was asked for goes to `out`
// and returns 0.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) throw BadOption{"give a command: serve or seed"};
        if (args[0] == "serve") return Serve(ParseServe(args), out, err);
        if (args[0] == "seed") return SeedCommand(args, out, err);
        if (args[0] == "--help" || args[0] == "help") {
            out << kUsage;
            return 0;
        }
        throw BadOption{"unknown command " + args[0]};
    } catch (const BadOption& b) {
        err << "platform-server: " << b.message << "\n" << kUsage;
        return 2;
    }
}

}  // namespace platform
