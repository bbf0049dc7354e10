#pragma once
// One TCP connection to a server on loopback, written and read byte for byte: requests no HTTP client would
// send, clients that send slowly, and a local address of the caller's choice (all of 127.0.0.0/8 is
// loopback).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testsupport {

struct RawReply {
    int status = 0;  // 0: the connection closed or the time ran out before a whole reply
    std::string body;
};

class RawConnection {
  public:
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error(std::string("cannot bind ") + from);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot connect");
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the server refused or closed the connection.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // The next reply: its status and body (by Content-Length, else up to the close).
    RawReply Read(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t headEnd = in_.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string head = in_.substr(0, headEnd);
                for (char& ch : head)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                const size_t at = head.find("content-length:");
                if (at != std::string::npos) {
                    const size_t length = std::stoul(head.substr(at + 15));
                    if (in_.size() >= headEnd + 4 + length) {
                        RawReply r{Status(), in_.substr(headEnd + 4, length)};
                        in_.erase(0, headEnd + 4 + length);
                        return r;
                    }
                }
            }
            const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  until - std::chrono::steady_clock::now())
                                                  .count());
            if (wait <= 0 || !Fill(wait)) {
                if (headEnd == std::string::npos || closed_ == false) return {};
                RawReply r{Status(), in_.substr(headEnd + 4)};
                in_.clear();
                return r;
            }
        }
    }

    // True when the server closes the connection within `timeout` (what it sends first is dropped).
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            Fill(static_cast<int>(left.count()));
        }
        return true;
    }

    // Still open, with nothing sent back yet.
    bool Waiting() {
        Fill(0);
        return !closed_ && in_.empty();
    }

  private:
    int Status() const {
        if (!in_.starts_with("HTTP/1.")) return 0;
        return std::atoi(in_.c_str() + 9);
    }
    // Reads what arrives within `waitMs`; false when nothing did.
    bool Fill(int waitMs) {
        if (closed_) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        char buf[65536];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        in_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string in_;
    bool closed_ = false;
};

}  // namespace testsupport
