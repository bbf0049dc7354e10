/*
 * Turns a text of timed pointer and key events into a list sorted by frame and feeds it to the
 * engine's input as frames pass. LoadFile checks the path, the size limit and the encoding, then
 * hands the text to Parse, which gathers events in a local list and stores it once the last line
 * has been accepted. QueueUpTo moves the cursor next_ forward through the stored list and relies
 * on its order. Both loading and parsing put the cursor back to the start, so one object can be
 * given a new replay.
 */
#include "engine/desktop/input_replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <system_error>

#include "engine/codec/text_encoding.h"
#include "engine/storage/app_folders.h"

namespace engine {

namespace {

// A replay of hours of play stays far below this.
constexpr uint64_t kMaxInputFileBytes = uint64_t{64} << 20;

// The position of a name is the value of its KeyCode, so a new key takes the same place here as in
// the enum. The assertion below compares the counts, not the order.
constexpr std::string_view kKeyNames[] = {
    "None",      "Escape",     "Return", "Space",  "Backspace", "Tab",    "Delete", "UpArrow", "DownArrow",
    "LeftArrow", "RightArrow", "Home",   "End",    "F12",       "A",      "B",      "C",       "D",
    "E",         "F",          "G",      "H",      "I",         "J",      "K",      "L",       "M",
    "N",         "O",          "P",      "Q",      "R",         "S",      "T",      "U",       "V",
    "W",         "X",          "Y",      "Z",      "Alpha0",    "Alpha1", "Alpha2", "Alpha3",  "Alpha4",
    "Alpha5",    "Alpha6",     "Alpha7", "Alpha8", "Alpha9"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(KeyCode::Count), "a name for every key code");

// The words are views into `line`, so they last as long as the parsed text does. A carriage return
// counts as a blank, which lets files with CRLF line ends parse like the others.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// A word of the file as an error line may quote it: short, and only printable characters, so a long or
// binary word cannot flood or steer the terminal.
std::string Shown(std::string_view word) {
    // Counted in bytes: a word of 30 bytes shows its first 24 and then "...", and a two-byte UTF-8
    // character shows as two question marks.
    constexpr size_t kMost = 24;
    std::string out;
    for (size_t i = 0; i < word.size() && i < kMost; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (word.size() > kMost) out += "...";
    return out;
}

// Text: well-formed UTF-8 without control characters other than tab, carriage return and line feed.
bool IsText(std::string_view bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass this test and are left to IsValidUtf8.
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) return false;
    }
    return IsValidUtf8(bytes);
}

bool ParseFloat(std::string_view s, float& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The word must be used up to its end, so "12px" fails. from_chars also reads "inf" and "nan",
    // which isfinite turns away.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::optional<KeyCode> KeyFromName(std::string_view name) {
    // Starts at 1 so that the word "None" is not accepted as a key. The match is exact, including
    // upper and lower case.
    for (size_t i = 1; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
    return std::nullopt;
}

std::string_view KeyName(KeyCode key) {
    auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

bool InputReplay::Parse(std::string_view text, std::string* error) {
    // The old events go before the first line is read, so a failure leaves an empty replay and not
    // the previous one.
    events_.clear();
    next_ = 0;
    std::vector<Timed> parsed;
    int lineNo = 0;
    size_t pos = 0;
    // With `<=` the piece after the last line feed is visited too, even when empty. For "5 up 1 2"
    // (8 bytes, no line feed) end becomes 8 and pos 9, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Cut before the line is split, so a comment may touch a word: "3 down 1 2#x" still has
        // four words.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        // Messages are built by appending: GCC 12 warns falsely on literal + string chains.
        auto fail = [&](std::initializer_list<std::string_view> parts) {
            if (error) {
                error->assign("line ").append(std::to_string(lineNo)).append(": ");
                for (std::string_view p : parts)
                    error->append(p);
            }
            return false;
        };
        Timed t;
        auto [fend, fec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), t.frame);
        // An unsigned from_chars takes no minus sign and reports overflow, and the end check
        // refuses "1.5". Zero parses well, so it needs its own test: frames count from 1.
        if (fec != std::errc() || fend != w[0].data() + w[0].size() || t.frame == 0)
            return fail({"'", Shown(w[0]), "' is not a frame number (1 or more)"});
        if (w.size() < 2) return fail({"an event is missing after the frame number"});
        std::string_view kind = w[1];
        if (kind == "down" || kind == "move" || kind == "up") {
            if (w.size() != 4) return fail({kind, " takes a position: <frame> ", kind, " <x> <y>"});
            if (!ParseFloat(w[2], t.position.x) || !ParseFloat(w[3], t.position.y))
                return fail({"'", Shown(w[2]), " ", Shown(w[3]), "' is not a position in pixels"});
            t.kind = kind == "down"   ? InputState::EventKind::PointerDown
                     : kind == "move" ? InputState::EventKind::PointerMove
                                      : InputState::EventKind::PointerUp;
        } else if (kind == "key") {
            if (w.size() != 4) return fail({"key takes a name and a state: <frame> key <Name> down|up"});
            std::optional<KeyCode> key = KeyFromName(w[2]);
            if (!key) return fail({"'", Shown(w[2]), "' is not a key name (Escape, Return, A, Alpha1, ...)"});
            if (w[3] != "down" && w[3] != "up")
                return fail({"key state '", Shown(w[3]), "' is not down or up"});
            t.key = *key;
            t.kind = w[3] == "down" ? InputState::EventKind::KeyDown : InputState::EventKind::KeyUp;
        } else {
            return fail({"'", Shown(kind), "' is not an event (down, move, up or key)"});
        }
        parsed.push_back(t);
    }
    // The lines may come in any order of frames, but QueueUpTo stops at the first later frame and
    // so needs them sorted. A stable sort keeps a down before its up when both are in the same
    // frame.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    events_ = std::move(parsed);
    return true;
}

bool InputReplay::LoadFile(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        events_.clear();
        next_ = 0;
        return false;
    };
    // A folder, a FIFO or a device is no event list (and a FIFO would block the start).
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted.
    const auto status = std::filesystem::status(file, ec);
    if (ec) return fail("cannot read " + file.string() + ": " + ec.message());
    if (!std::filesystem::is_regular_file(status)) return fail(file.string() + " is not a file");
    auto bytes = ReadFile(file, kMaxInputFileBytes);
    if (!bytes) return fail(bytes.error().message);
    std::string text = AsText(*bytes);
    // Editors on some systems start a UTF-8 file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    // Done before Parse, so a binary file gets this message and not a complaint about its first
    // odd word.
    if (!IsText(text)) return fail(file.string() + " is not a text file");
    std::string inner;
    // The inner message starts with "line N: ", so the result reads as the path, the line and the
    // reason.
    if (!Parse(text, &inner)) return fail(file.string() + " " + inner);
    return true;
}

void InputReplay::QueueUpTo(uint64_t frame, InputState& input) {
    // Frames that were passed over are caught up: with events at 2, 3 and 5, a call for frame 4
    // queues the first two and leaves the third. The cursor does not go back, so a repeated call
    // queues nothing twice.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Timed& t = events_[next_++];
        switch (t.kind) {
            case InputState::EventKind::PointerDown:
                input.QueuePointerDown(t.position);
                break;
            case InputState::EventKind::PointerMove:
                input.QueuePointerMove(t.position);
                break;
            case InputState::EventKind::PointerUp:
                input.QueuePointerUp(t.position);
                break;
            case InputState::EventKind::KeyDown:
                input.QueueKeyDown(t.key);
                break;
            case InputState::EventKind::KeyUp:
                input.QueueKeyUp(t.key);
                break;
            // Parse makes no events of this kind; one would be passed over without being queued.
            case InputState::EventKind::Text:
                break;
        }
    }
}

}  // namespace engine
