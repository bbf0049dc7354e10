#pragma once
// Every visible text, by row of the string table or by its English text, in the current language.
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/net/device_info.h"
#include "engine/ui/ui.h"
#include "foundation/singletons.h"

// One row of the string table; rows are addressed by their position, not by `key`.
struct LocalizationDBData {
    int key = 0;
    std::string ko, en, es, pt, it, fr, ge, cn, ja, ru;
    static constexpr auto Fields() {
        using R = LocalizationDBData;
        return std::tuple{
            engine::Field("key", &R::key), engine::Field("ko", &R::ko), engine::Field("en", &R::en),
            engine::Field("es", &R::es),   engine::Field("pt", &R::pt), engine::Field("it", &R::it),
            engine::Field("fr", &R::fr),   engine::Field("ge", &R::ge), engine::Field("cn", &R::cn),
            engine::Field("ja", &R::ja),   engine::Field("ru", &R::ru)};
    }
};

struct LocalizationDB {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<LocalizationDBData> dataArray;
    static constexpr auto Fields() {
        using R = LocalizationDB;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

class Localization : public SingletonScriptableObject<Localization> {
  public:
    explicit Localization(LocalizationDB table = {}) : db(std::move(table)) {}

    engine::SystemLanguage language = engine::SystemLanguage::Unknown;
    LocalizationDB db;

    // From the saved "Language", else the device's language; a name that is no language shows English.
    void Init();
    // Saves the language's name under "Language" (through the save mirror), then uses it.
    void SetLanguage(engine::SystemLanguage lang);

    // Null past the end (and for a negative index).
    const LocalizationDBData* FindByIndex(int index) const;
    const LocalizationDBData* Find(std::string_view en) const;
    // A single blank when there is no row at that position.
    std::string GetString(int index) const;
    // The argument itself when no row has that English text.
    std::string GetString(std::string_view en) const;
    std::string GetString(const char* en) const { return GetString(std::string_view(en)); }

    // The column a language reads: Korean, Spanish, Portuguese and French have their own, all others English.
    static const std::string& Column(const LocalizationDBData& row, engine::SystemLanguage language);
};

// Fills fixed texts of a window from the string table each time it is enabled.
class LocalText : public engine::Component {
  public:
    struct LocalString {
        engine::Ref<engine::Text> text;
        int index = 0;    // above 0: the row; otherwise `str` is looked up by its English text
        std::string str;  // empty (with index 0 or less): the widget is left as it is
        bool isUpper = false;
    };
    std::vector<LocalString> locals;

    void OnEnable() override { Refresh(); }
    void Refresh();
};

// Upper case by the invariant rules (ASCII and the Latin letters of our languages); other text unchanged.
std::string ToUpperInvariant(std::string_view utf8);

// Loads data/strings.json into the registry; a column a row leaves out takes the row's English text.
void LoadLocalization(engine::Engine& e);
