#include "servers/platform/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/codec/json_record.h"
#include "servers/platform/seed.h"
#include "servers/platform/service.h"
#include "servers/platform/store.h"

namespace platform {

namespace {

constexpr const char* kUsage =
    "usage: platform-server serve [--bind ADDRESS] [--port N] [--storage URL] [--max-body BYTES]\n"
    "                             [--files DIR] [--journal FILE] [--tls-cert FILE --tls-key FILE]\n"
    "       platform-server seed --storage URL FILE\n"
    "storage: sqlite:PATH (default sqlite:platform.db) or postgresql://...\n";

struct BadOption {
    std::string message;
};

std::optional<long long> WholeNumber(const std::string& s) {
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(s);
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

bool IsWildcard(const std::string& host) {
    return host == "0.0.0.0" || host == "::";
}

// One JSON line per accepted request, written whole under a lock.
class Journal {
  public:
    explicit Journal(const std::string& path) {
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "a");
        if (!file_) throw std::runtime_error("cannot open the journal " + path + ": " + std::strerror(errno));
    }
    ~Journal() {
        if (file_) std::fclose(file_);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void Write(const std::string& path, const std::string& body, int64_t nowMs) {
        if (!file_) return;
        engine::OrderedJson line = {{"at", nowMs}, {"path", path}, {"body", body}};
        const std::string text = engine::DumpJson(line) + "\n";
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
    }

  private:
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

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
    const auto real = std::filesystem::canonical(path, ec);
    if (ec || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    const auto base = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (b != base.end()) return std::nullopt;
    return real;
}

ServeOptions ParseServe(const std::vector<std::string>& args) {
    ServeOptions o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw BadOption{a + " needs a value"};
            return args[++i];
        };
        if (a == "--bind") {
            o.bind = value();
            if (o.bind.empty()) throw BadOption{"--bind needs an address"};
        } else if (a == "--port") {
            auto n = WholeNumber(value());
            if (!n || *n > 65535) throw BadOption{"--port takes a number from 0 to 65535"};
            o.port = static_cast<int>(*n);
        } else if (a == "--storage") {
            o.storage = value();
        } else if (a == "--max-body") {
            auto n = WholeNumber(value());
            if (!n || *n < 1024 || *n > (64LL << 20))
                throw BadOption{"--max-body takes bytes from 1024 to 67108864"};
            o.maxBody = static_cast<size_t>(*n);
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
    if (o.tlsCert.empty() && !IsLoopback(o.bind))
        throw BadOption{
            "plain HTTP is served only on a loopback address; give --tls-cert and --tls-key to bind " +
            o.bind};
    return o;
}

int Serve(const ServeOptions& o, std::ostream& out, std::ostream& err) {
    // Signals go to one waiting thread; every thread the server starts inherits this mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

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

    std::unique_ptr<httplib::Server> server;
    const bool tls = !o.tlsCert.empty();
    if (tls) {
        for (const std::string& f : {o.tlsCert, o.tlsKey})
            if (!std::ifstream(f)) {
                err << "platform-server: cannot read " << f << "\n";
                return 1;
            }
        auto ssl = std::make_unique<httplib::SSLServer>(o.tlsCert.c_str(), o.tlsKey.c_str());
        if (!ssl->is_valid()) {
            err << "platform-server: cannot load the certificate " << o.tlsCert << " with the key "
                << o.tlsKey << "\n";
            return 1;
        }
        server = std::move(ssl);
    } else {
        server = std::make_unique<httplib::Server>();
    }

    Service service(*store);
    const std::filesystem::path files = o.files;
    const std::string scheme = tls ? "https" : "http";
    const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    int port = o.port;

    server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    server->set_payload_max_length(o.maxBody);
    server->set_keep_alive_max_count(100);
    server->set_keep_alive_timeout(2);
    // A reply goes out in more than one write; without this, each waits for the client's delayed ACK.
    server->set_tcp_nodelay(true);

    auto api = [&](const httplib::Request& req, httplib::Response& res) {
        ApiRequest r;
        r.method = req.method;
        r.path = req.matches[1];
        r.contentType = req.get_header_value("Content-Type");
        r.authorization = req.get_header_value("Authorization");
        r.body = req.body;
        ApiReply reply = service.Handle(r);
        if (!reply.problem.empty()) err << "platform-server: " << reply.problem << std::endl;
        if (reply.accepted) journal->Write("v1.2/" + r.path, reply.journal, Service::SystemClock());
        res.status = reply.status;
        res.set_content(reply.body, "application/json; charset=utf-8");
    };
    const std::string apiPattern = R"(/v1\.2/(.*))";
    server->Post(apiPattern, api);
    server->Get(apiPattern, api);
    server->Put(apiPattern, api);
    server->Patch(apiPattern, api);
    server->Delete(apiPattern, api);

    // The root document names this server for both the release and the debug build.
    server->Get("/zembrix_api.json", [&](const httplib::Request& req, httplib::Response& res) {
        std::string self = host + ":" + std::to_string(port);
        if (IsWildcard(o.bind)) {
            const std::string asked = req.get_header_value("Host");
            if (!asked.empty() && asked.size() < 256 &&
                asked.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-:[]") ==
                    std::string::npos)
                self = asked;
        }
        const std::string address = scheme + "://" + self + "/";
        engine::OrderedJson doc = {{"release_ip", address}, {"debug_ip", address}};
        res.set_content(engine::DumpJson(doc), "application/json; charset=utf-8");
    });
    if (!files.empty())
        server->Get(R"(/files/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
            auto file = FileBelow(files, req.matches[1]);
            std::string bytes;
            if (file) {
                std::ifstream in(*file, std::ios::binary);
                std::ostringstream buf;
                buf << in.rdbuf();
                if (in || in.eof())
                    bytes = buf.str();
                else
                    file.reset();
            }
            if (!file) {
                res.status = 404;
                res.set_content("not found\n", "text/plain; charset=utf-8");
                return;
            }
            res.set_content(bytes, ContentType(*file));
        });
    server->set_error_handler(
        httplib::Server::HandlerWithResponse([&](const httplib::Request& req, httplib::Response& res) {
            if (res.status != 413) return httplib::Server::HandlerResponse::Unhandled;
            std::string path = req.path;
            if (path.starts_with("/v1.2/")) path.erase(0, 6);
            res.set_content(service.TooLarge(path).body, "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));

    if (port == 0) {
        port = server->bind_to_any_port(o.bind);
        if (port <= 0) {
            err << "platform-server: cannot listen on " << host << "\n";
            return 1;
        }
    } else if (!server->bind_to_port(o.bind, port)) {
        err << "platform-server: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }

    std::atomic<bool> ended{false};
    std::thread listener([&] {
        server->listen_after_bind();
        ended = true;
    });
    while (!server->is_running() && !ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ended) {
        listener.join();
        err << "platform-server: cannot serve on " << host << ":" << port << "\n";
        return 1;
    }
    out << "listening on " << scheme << "://" << host << ":" << port << "/" << std::endl;
    err << "platform-server: serving " << store->name() << std::endl;

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server->stop();
    });
    listener.join();
    // The listener ends only through the stopper; it is joined here once the requests under way are answered.
    stopper.join();
    return 0;
}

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
        err << "platform-server: " << file << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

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
