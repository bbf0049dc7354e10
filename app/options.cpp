/*
 * Reads the arguments left to right in one pass and stops at the first one it cannot use,
 * returning the options gathered so far together with the error text. Callers therefore have to
 * look at the error before they use the options. Only the form and number range of values are
 * checked here; whether a named file can be read or written is found out later, when the run is
 * prepared. A repeated option overwrites its earlier value, except --set, whose pairs add up in
 * order.
 */
#include "app/options.h"

#include <charconv>

namespace app {

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i onto it, so that the loop's
        // own ++i then steps past both. The next argument is taken whatever it looks like:
        // --data-dir --headless makes "--headless" the folder. At the end of the list it sets the
        // error and returns null, and the calling branch has to return at once.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                r.error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            r.options.help = true;
        } else if (a == "--headless") {
            r.options.headless = true;
        } else if (a == "--realtime") {
            r.options.realtime = true;
        } else if (a == "--set") {
            const std::string* v = value("--set");
            if (!v) return r;
            // Splits at the first '=', so a=b=c gives the key a and the value b=c. An empty value
            // (a=) is accepted, an empty key (=b) is not.
            const size_t eq = v->find('=');
            if (eq == std::string::npos || eq == 0) {
                r.error = "--set takes KEY=VALUE, not '" + *v + "'";
                return r;
            }
            r.options.settingOverrides.emplace_back(v->substr(0, eq), v->substr(eq + 1));
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            if (!v) return r;
            long long n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // The parse stops at the first character that does not fit, so end has to reach the
            // end of the text: 12x yields 12 but is refused. Empty text and overflow are reported
            // through ec. Zero is allowed and makes the loop stop before its first frame.
            if (ec != std::errc() || end != v->data() + v->size() || n < 0) {
                r.error = "--frames takes a whole number of frames, not '" + *v + "'";
                return r;
            }
            r.options.frames = n;
        } else if (a == "--seed") {
            const std::string* v = value("--seed");
            if (!v) return r;
            uint64_t n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // An unsigned parse takes no minus sign, so -1 is refused through ec, as is a number
            // beyond 64 bits.
            if (ec != std::errc() || end != v->data() + v->size() || v->empty()) {
                r.error = "--seed takes a whole number from 0 to 18446744073709551615, not '" + *v + "'";
                return r;
            }
            r.options.seed = n;
        } else if (a == "--data-dir") {
            const std::string* v = value("--data-dir");
            if (!v) return r;
            if (v->empty()) {
                r.error = "--data-dir needs a folder";
                return r;
            }
            r.options.dataDir = *v;
        } else if (a == "--input" || a == "--screenshot" || a == "--push") {
            // One branch serves three options. The name a stays valid after this call, because it
            // refers to the list element and not to the index that value moves on; the choice of
            // field below relies on that.
            const std::string* v = value(a.c_str());
            if (!v) return r;
            if (v->empty()) {
                r.error = a + " needs a file";
                return r;
            }
            (a == "--input"  ? r.options.inputFile
             : a == "--push" ? r.options.pushFile
                             : r.options.screenshotFile) = *v;
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    return r;
}

std::string Usage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  (no options)       open the game's window\n"
           "  --headless         run without a window (no display needed)\n"
           "  --frames N         stop after N frames\n"
           "  --input FILE       replay the timed pointer and key events of FILE\n"
           "  --screenshot FILE  save the last frame as a PNG in FILE (headless too)\n"
           "  --push FILE        deliver the push messages of FILE (JSON) as the game starts\n"
           "  --seed N           start the game's random numbers from N, so a replay repeats\n"
           "                     (without it every start draws a new sequence)\n"
           "  --data-dir DIR     keep saves in DIR instead of the per-user data folder\n"
           "  --set KEY=VALUE    this run's value of a setting of settings.json (KEY.MEMBER for an\n"
           "                     object's member; VALUE is JSON when it parses, else a text)\n"
           "  --realtime         keep real time headless also with --frames\n"
           "  --help             show this text\n"
           "In the window: the mouse is the pointer, Escape the back key, F12 saves a screenshot.\n";
}

}  // namespace app
