#pragma once
// The platform-server program: its command line and the HTTP front end over the operations.
//
//   platform-server serve [--bind 127.0.0.1] [--port 8630] [--storage URL] [--max-body 262144]
//                         [--max-per-address 128] [--request-timeout 30] [--files DIR] [--journal FILE]
//                         [--tls-cert F --tls-key F]
//   platform-server seed --storage URL FILE
//
// Exit codes: 0 done (serve: after SIGTERM or SIGINT, once the requests under way are answered), 1 a store,
// file or port that cannot be used (named on stderr), 2 a bad command line.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

struct ServeOptions {
    std::string bind = "127.0.0.1";
    int port = 8630;
    std::string storage = "sqlite:platform.db";
    size_t maxBody = 262144;
    unsigned maxPerAddress = 128;  // open connections of one client address; 0: no cap
    unsigned requestTimeout = 30;  // seconds for a request to arrive whole
    std::string files;
    std::string journal;
    std::string tlsCert;
    std::string tlsKey;
};

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace platform
