#pragma once
// Opens a web address in the desktop's browser.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/result.h"

namespace engine {

// An absolute http or https address with a host and no spaces or control characters; anything else
// (file:, javascript:, custom schemes, relative texts) is refused.
bool IsOpenableUrl(std::string_view url);

// Hands the address to the desktop's opener (xdg-open) as one argument of a new process, never through a
// shell. Returns once the opener has started; it is reaped in the background.
Status OpenUrl(std::string_view url);
// The same with another opener program (looked up on PATH when it has no '/').
Status OpenUrlWith(const std::string& opener, std::string_view url);

// The game's one way to the browser: the desktop's opener, or the one a test set to keep the addresses.
class Browser final : public EngineSystem {
  public:
    explicit Browser(Engine&) {}
    // Refuses what IsOpenableUrl refuses, whichever opener is set.
    Status Open(std::string_view url);
    // Empty puts the desktop's opener back.
    void SetOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

  private:
    std::function<void(const std::string&)> opener_;
};

}  // namespace engine
