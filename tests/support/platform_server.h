#pragma once
// The platform-server program for tests and benchmarks: a process on loopback with a port of its own, and a
// PostgreSQL cluster of its own in a temporary folder, reachable only through a socket there.
//
//   testsupport::PlatformServer server("sqlite:" + (dir / "p.db").string());
//   connector->settings().rootDocument = server.rootDocument();
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The built program.
std::string PlatformServerPath();

struct ProgramRun {
    int code = -1;  // the exit code; -1 when it did not end in time or was killed by a signal
    std::string out;
    std::string err;
};
// Runs platform-server with `args` to its end.
ProgramRun RunPlatformServer(const std::vector<std::string>& args,
                             std::chrono::seconds timeout = std::chrono::seconds(60));

// `platform-server serve --port 0`; the constructor returns once it answers (throws std::runtime_error
// when it does not start). The destructor ends it with SIGTERM (SIGKILL when it hangs).
class PlatformServer {
  public:
    // `storage`: "sqlite:PATH" or a PostgreSQL URI; `extra`: more options of "serve".
    explicit PlatformServer(std::string storage, std::vector<std::string> extra = {});
    ~PlatformServer();
    PlatformServer(const PlatformServer&) = delete;
    PlatformServer& operator=(const PlatformServer&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& storage() const { return storage_; }
    // "http://127.0.0.1:PORT/"
    std::string address() const;
    std::string rootDocument() const { return address() + "zembrix_api.json"; }
    std::string stderrText() const;

    // Sends `signal` and waits for the end: the exit code, or -1 (killed or not ended in time).
    int Stop(int signal = 15, std::chrono::seconds timeout = std::chrono::seconds(30));
    bool running() const { return pid_ > 0; }
    // SIGSTOP and SIGCONT: a server that takes connections and answers nothing.
    void Pause();
    void Resume();

  private:
    std::string storage_;
    std::filesystem::path errFile_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// `scripts/serve-cluster`: `servers` platform-server processes on one PostgreSQL cluster behind nginx, as an
// unprivileged user in a temporary folder, with operator content from `seedJson`. The constructor returns
// once the front answers (throws std::runtime_error when it does not start); the destructor ends it all with
// SIGTERM.
class PlatformCluster {
  public:
    struct Member {
        int port = 0;
        pid_t pid = -1;
    };
    PlatformCluster(int servers, const std::string& seedJson);
    ~PlatformCluster();
    PlatformCluster(const PlatformCluster&) = delete;
    PlatformCluster& operator=(const PlatformCluster&) = delete;

    int frontPort() const { return front_; }
    const std::vector<Member>& servers() const { return servers_; }
    const std::string& storage() const { return storage_; }
    // Sends SIGTERM and waits for the end: the exit code, or -1.
    int Stop();

  private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int front_ = 0;
    std::vector<Member> servers_;
    std::string storage_;
};

// Loads operator content (the JSON text of a seed file) into a store through `platform-server seed`.
void SeedPlatformStore(const std::string& storage, const std::string& json);

// A PostgreSQL 15 cluster in a temporary folder, run as an unprivileged user when the tests run as root;
// stopped and removed by the destructor. Throws std::runtime_error when it cannot start.
class PostgresCluster {
  public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Makes an empty database and gives its URI.
    std::string CreateDatabase(const std::string& name);

  private:
    std::filesystem::path dir_;
    std::string user_;  // the system user the cluster runs as; empty: the tests' own
};

// A fresh store of the kind named ("sqlite" or "postgresql"): a file in `dir`, or a database of a cluster
// this object starts.
class FreshStore {
  public:
    FreshStore(const std::string& kind, const std::filesystem::path& dir);
    const std::string& url() const { return url_; }

  private:
    std::unique_ptr<PostgresCluster> cluster_;
    std::string url_;
};

}  // namespace testsupport
