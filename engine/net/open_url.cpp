/*
 * Checks a web address and hands it to a browser opener, either a spawned program or a function
 * set on Browser. OpenUrlWith starts the program with the address as its single argument and
 * leaves the wait for its exit to a detached thread.
 */
#include "engine/net/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace engine {

bool IsOpenableUrl(std::string_view url) {
    std::string lower;
    for (char c : url.substr(0, 8))
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    size_t rest;
    if (lower.starts_with("https://"))
        rest = 8;
    else if (lower.starts_with("http://"))
        rest = 7;
    else
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    // The host: up to the first '/', '?' or '#', after any user part; not empty.
    std::string_view authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return !authority.empty() && authority[0] != ':';
}

Status OpenUrlWith(const std::string& opener, std::string_view url) {
    if (!IsOpenableUrl(url)) return Error{"refused to open an address that is not http or https"};
    std::string address(url);
    // The copy gives the address the terminating null that a string_view may lack. The list itself
    // must end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(opener.c_str()), address.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value, not errno.
    const int rc = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return Error{"cannot start " + opener + ": " + std::strerror(rc)};
    // The opener may wait for the browser; reap it off the main thread so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return Status::Ok();
}

Status OpenUrl(std::string_view url) {
    return OpenUrlWith("xdg-open", url);
}

Status Browser::Open(std::string_view url) {
    // Checked here as well, because a function set as opener does not pass through OpenUrlWith.
    if (!IsOpenableUrl(url)) return Error{"refused to open an address that is not http or https"};
    if (!opener_) return OpenUrl(url);
    opener_(std::string(url));
    return Status::Ok();
}

}  // namespace engine
