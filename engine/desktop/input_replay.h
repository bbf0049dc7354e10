#pragma once
// Timed pointer and key events read from a text file and queued frame by frame, the same in the window
// and headless. One event a line, frames counted from 1 (the value of Time.frameCount in that frame):
//   <frame> down <x> <y>        pointer pressed at screen pixels (origin bottom left)
//   <frame> move <x> <y>
//   <frame> up <x> <y>
//   <frame> key <Name> down|up  Name as in KeyCode: Escape, Return, A, Alpha1, UpArrow, ...
// `#` starts a comment; blank lines are skipped. Events of one frame keep the file's order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.h"

namespace engine {

std::optional<KeyCode> KeyFromName(std::string_view name);
std::string_view KeyName(KeyCode key);

class InputReplay {
  public:
    // False with `error` naming the first bad line (quoting at most a short, printable part of the bad word);
    // the replay is left empty then.
    bool Parse(std::string_view text, std::string* error);
    // Also refuses a path that is no regular file (a folder, a FIFO) and a file that is not UTF-8 text.
    bool LoadFile(const std::filesystem::path& file, std::string* error);

    // Queues every event of a frame up to `frame` not queued yet.
    void QueueUpTo(uint64_t frame, InputState& input);
    size_t size() const { return events_.size(); }
    bool finished() const { return next_ >= events_.size(); }

  private:
    struct Timed {
        uint64_t frame = 0;
        InputState::EventKind kind = InputState::EventKind::PointerMove;
        Vector2 position;
        KeyCode key = KeyCode::None;
    };
    std::vector<Timed> events_;  // by frame, file order within a frame
    size_t next_ = 0;
};

}  // namespace engine
