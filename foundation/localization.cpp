/*
 * Turns a row number or an English text into the text of the current language. LoadLocalization
 * checks the table and puts it into the registry; Init or SetLanguage then picks the language, and
 * both GetString forms read the matching column through Column. LocalText pushes the results into
 * its widgets, upper-cased on request by a small UTF-8 converter. Widgets hold copies, so a
 * language change shows in them after their next Refresh.
 */
#include "foundation/localization.h"

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/device.h"
#include "foundation/extension_methods.h"
#include "foundation/player_data.h"

void Localization::Init() {
    // The device's language is just the default of this read and is not stored here, so until
    // SetLanguage saves a choice, a changed device language takes effect at the next Init.
    std::string saved =
        engine::Prefs::Encrypted().GetString("Language", engine::SystemLanguageName(Device::Language()));
    language = ExtensionMethods::ToEnum<engine::SystemLanguage>(saved);
}

void Localization::SetLanguage(engine::SystemLanguage lang) {
    PlayerData::SaveString("Language", EnumName(lang));
    language = lang;
}

const LocalizationDBData* Localization::FindByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= db.dataArray.size()) return nullptr;
    return &db.dataArray[static_cast<size_t>(index)];
}

// Compares the whole text, case included, row by row; when two rows share an English text, the
// first one wins.
const LocalizationDBData* Localization::Find(std::string_view en) const {
    for (const LocalizationDBData& row : db.dataArray)
        if (row.en == en) return &row;
    return nullptr;
}

std::string Localization::GetString(int index) const {
    const LocalizationDBData* row = FindByIndex(index);
    return row ? Column(*row, language) : std::string(" ");
}

std::string Localization::GetString(std::string_view en) const {
    const LocalizationDBData* row = Find(en);
    return row ? Column(*row, language) : std::string(en);
}

// The result refers into the row itself, so it is valid as long as the table is; GetString hands
// out copies.
const std::string& Localization::Column(const LocalizationDBData& row, engine::SystemLanguage language) {
    switch (language) {
        case engine::SystemLanguage::Korean:
            return row.ko;
        case engine::SystemLanguage::French:
            return row.fr;
        case engine::SystemLanguage::Portuguese:
            return row.pt;
        case engine::SystemLanguage::Spanish:
            return row.es;
        default:
            return row.en;
    }
}

void LocalText::Refresh() {
    Localization* table = Localization::Instance();
    if (!table) return;
    for (LocalString& entry : locals) {
        engine::Text* widget = entry.text.get();
        if (!widget) continue;
        std::string text;
        // Row 0 cannot be asked for by number here, since 0 means "no index"; an entry that wants
        // it has to give its English text in `str`.
        if (entry.index > 0)
            text = table->GetString(entry.index);
        else if (!entry.str.empty())
            text = table->GetString(entry.str);
        else
            continue;
        widget->text = entry.isUpper ? ToUpperInvariant(text) : text;
    }
}

namespace {

// Simple upper-case mappings of Latin-1 and Latin Extended-A (enough for Spanish, Portuguese and French).
char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c == 0xB5) return 0x39C;
    // 0xF7 is the division sign, which sits among the lower-case letters but has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return U'I';
        // In these two runs the capitals have odd codes, so an even code steps down: 0x13A becomes
        // 0x139. In the rest of the block it is the other way round, and 0x153 becomes 0x152.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c == 0x17F ? U'S' : c;
        if (c != 0x130 && c % 2 == 1) return c - 1;
    }
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ToUpperInvariant(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(UpperOf(b));
            ++i;
            continue;
        }
        // Two-byte sequences hold every letter that changes here; anything else is copied as it is.
        if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Five bits of the first byte and six of the second make the code: C3 A9 gives 0xE9,
            // UpperOf makes it 0xC9, and AppendUtf8 writes C3 89.
            char32_t c =
                (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            AppendUtf8(out, UpperOf(c));
            i += 2;
            continue;
        }
        // Continuation bytes fail the test above too, so a three-byte character passes through
        // whole in three turns.
        out += utf8[i];
        ++i;
    }
    return out;
}

void LoadLocalization(engine::Engine& e) {
    constexpr std::string_view kFile = "strings.json";
    engine::OrderedJson json = ReadContentJson(kFile);
    LocalizationDB table;
    if (engine::Status read = engine::FromJsonValue(json, table); !read)
        ThrowContentError(kFile, read.message());
    if (table.dataArray.empty()) ThrowContentError(kFile, "has no rows in \"dataArray\"");
    // The raw JSON is needed beside the parsed rows: once parsed, a column left out and one given
    // as "" look the same, and just the former takes the English text.
    const auto& rows = json["dataArray"];
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        LocalizationDBData& row = table.dataArray[i];
        // Texts are asked for by row number, so a hole would shift every later text onto the wrong one.
        const std::string at = "row " + std::to_string(i);
        // A missing key would keep the default 0 and so pass the next check in row 0.
        if (!rows[i].contains("key")) ThrowContentError(kFile, at + " has no \"key\"");
        if (row.key != static_cast<int>(i))
            ThrowContentError(kFile, at + " has the key " + std::to_string(row.key) + ", not " +
                                         std::to_string(i) +
                                         " (the keys number the rows 0, 1, 2, ... without a hole)");
        for (auto [name, column] : {std::pair{"ko", &row.ko},
                                    {"es", &row.es},
                                    {"pt", &row.pt},
                                    {"it", &row.it},
                                    {"fr", &row.fr},
                                    {"ge", &row.ge},
                                    {"cn", &row.cn},
                                    {"ja", &row.ja},
                                    {"ru", &row.ru}})
            if (!rows[i].contains(name)) *column = row.en;
    }
    // The new object starts with the language Unknown, which reads as English, until Init runs.
    e.data().Emplace<Localization>(std::move(table));
}
