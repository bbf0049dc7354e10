/*
 * Turns a JSON style sheet into a default style plus a list of name patterns, and picks the style
 * for a sprite name from them. Load reads the file and hands its text to Parse, which builds the
 * new styles in locals and stores them only at the end, so a text that is no JSON object leaves
 * the styles already held in place. Each pattern's style is a full copy of the default with its
 * own fields applied over it, so Find returns a finished style and merges nothing.
 */
#include "engine/desktop/sprite_styles.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/desktop/text_layout.h"

namespace engine {

namespace {

// Applies the fields of `j` over `style`; bad fields are reported in `problems` and left as they were.
void ApplyFields(const nlohmann::ordered_json& j, SpriteStyle& style, const std::string& where,
                 std::vector<std::string>& problems) {
    if (!j.is_object()) {
        problems.push_back(where + " is not an object");
        return;
    }
    auto color = [&](const char* key, Color& into) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string() || !ParseHtmlColor(it->get<std::string>(), &into))
            problems.push_back(where + "." + key + " is not a colour like \"#RRGGBB\" or \"#RRGGBBAA\"");
    };
    auto number = [&](const char* key, float& into) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_number() || it->get<double>() < 0)
            problems.push_back(where + "." + key + " is not a number of pixels");
        else
            into = it->get<float>();
    };
    color("fill", style.fill);
    color("border", style.border);
    color("labelColor", style.labelColor);
    number("borderWidth", style.borderWidth);
    number("radius", style.radius);
    if (auto it = j.find("shape"); it != j.end()) {
        std::string s = it->is_string() ? it->get<std::string>() : std::string();
        if (s == "rect")
            style.shape = PlaceholderShape::Rect;
        else if (s == "roundrect")
            style.shape = PlaceholderShape::RoundRect;
        else if (s == "circle")
            style.shape = PlaceholderShape::Circle;
        else
            problems.push_back(where + ".shape is not one of rect, roundrect, circle");
    }
    if (auto it = j.find("label"); it != j.end()) {
        if (it->is_boolean())
            style.label = it->get<bool>();
        else
            problems.push_back(where + ".label is not true or false");
    }
    if (auto it = j.find("text"); it != j.end()) {
        if (it->is_string())
            style.text = it->get<std::string>();
        else
            problems.push_back(where + ".text is not a text");
    }
}

}  // namespace

// Remembers only the latest '*'. On a mismatch that star takes one more character and matching
// resumes right after it, without recursion. With "a*c" against "abcc" the star first takes
// nothing, then "b", then "bc", after which the last c fits and both texts are used up.
bool GlobMatch(std::string_view p, std::string_view s) {
    size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

bool SpriteStyles::Parse(std::string_view text, std::string* error) {
    // The false turns exceptions off, so broken JSON comes back as a discarded value. The ordered
    // type keeps the keys in file order, which settles ties in Find.
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "not a JSON object";
        return false;
    }
    std::vector<std::string> problems;
    SpriteStyle def;
    // Has to come before the patterns, since each of them starts from a copy of this style.
    if (auto it = j.find("default"); it != j.end()) ApplyFields(*it, def, "default", problems);
    std::vector<Entry> entries;
    if (auto it = j.find("styles"); it != j.end()) {
        if (!it->is_object()) {
            problems.push_back("styles is not an object of name patterns");
        } else {
            for (auto& [pattern, fields] : it->items()) {
                Entry e;
                e.pattern = pattern;
                e.glob = pattern.find_first_of("*?") != std::string::npos;
                // The characters that are not wildcards rank the globs: "btn_*" counts 4 and
                // "btn_*_big" counts 8, so the second wins for "btn_ok_big".
                for (char c : pattern)
                    if (c != '*' && c != '?') ++e.literals;
                e.style = def;
                ApplyFields(fields, e.style, "styles." + pattern, problems);
                entries.push_back(std::move(e));
            }
        }
    }
    default_ = def;
    entries_ = std::move(entries);
    // Bad fields do not fail the parse: the result is still true and error lists them. Without
    // problems error is left untouched, so a caller must pass an empty string to tell the two
    // apart, as Load does.
    if (!problems.empty() && error) {
        *error = problems.front();
        for (size_t i = 1; i < problems.size(); ++i)
            *error += "; " + problems[i];
    }
    return true;
}

void SpriteStyles::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Warning("styles: cannot read " + file.string() + "; placeholders use the default style");
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (!Parse(ss.str(), &error))
        Log::Warning("styles: " + file.string() + " is " + error + "; placeholders use the default style");
    else if (!error.empty())
        Log::Warning("styles: " + file.string() + ": " + error);
}

// The reference points into the stored styles, so it holds only until the next successful Parse
// replaces them. An exact name ends the search at once, even after a glob has matched.
const SpriteStyle& SpriteStyles::Find(std::string_view name) const {
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        if (!e.glob) {
            if (e.pattern == name) return e.style;
            continue;
        }
        if ((!best || e.literals > best->literals) && GlobMatch(e.pattern, name)) best = &e;
    }
    return best ? best->style : default_;
}

}  // namespace engine
