/*
 * Checks which language the game chooses and which text it then shows. Most tests put a table of
 * three rows into an engine, set the language through Init, SetLanguage or the field itself, and
 * read texts by row number or by English text. LocalText is run in a small scene, because it fills
 * its texts when it is enabled. The last test loads the game's own string table and checks rows by
 * their numbers.
 */
#include <gtest/gtest.h>

#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "tests/foundation/game_fixture.h"

namespace {

using L = engine::SystemLanguage;

// Builds a row in which the columns not given repeat the English text, French included when it is
// left empty.
LocalizationDBData Row(std::string en, std::string ko, std::string fr = "") {
    LocalizationDBData r;
    r.en = std::move(en);
    r.ko = std::move(ko);
    r.fr = fr.empty() ? r.en : fr;
    r.es = r.pt = r.it = r.ge = r.cn = r.ja = r.ru = r.en;
    // This must follow the line above, which sets the column to English. The odd word would show
    // up in a result if the Italian column were ever read.
    r.it = "italiano";
    return r;
}

// A small table: row 0 "Zero", row 1 "Gold", row 2 "Gold" again.
Localization& SmallTable(engine::Engine& e) {
    LocalizationDB db;
    // The two rows with the same English text have different translations, so a result shows which
    // of them was found.
    db.dataArray = {Row("Zero", "영", "Zéro"), Row("Gold", "골드", "Or"), Row("Gold", "금", "Or bis")};
    return *e.data().Emplace<Localization>(std::move(db));
}

}  // namespace

TEST(Localization, TheLanguageComesFromTheSavedNameElseTheDevice) {
    struct Case {
        const char* what;
        const char* saved;  // null: nothing saved
        L device;
        L language;
        const char* gold;
    };
    // A saved name wins over the device even when it is no language: "korean" in lower case gives
    // Unknown and English text, although the device is Korean.
    const Case cases[] = {
        {"French device, nothing saved", nullptr, L::French, L::French, "Or"},
        {"Korean saved, French device", "Korean", L::French, L::Korean, "골드"},
        {"Italian saved: English, though the table has an Italian column", "Italian", L::Korean, L::Italian,
         "Gold"},
        {"Korean device, nothing saved", nullptr, L::Korean, L::Korean, "골드"},
        {"German device", nullptr, L::German, L::German, "Gold"},
        {"a saved name that is no language", "korean", L::Korean, L::Unknown, "Gold"},
        {"an unknown device", nullptr, L::Unknown, L::Unknown, "Gold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine per case keeps a saved name from reaching the next one. The Korean device
        // case follows one that saved "Italian" and expects to find nothing saved.
        engine::Engine e;
        Localization& table = SmallTable(e);
        // The device language and the saved name must both be in place before Init, which chooses
        // between them.
        Device::SetLanguage(c.device);
        if (c.saved) engine::Prefs::Encrypted().SetString("Language", c.saved);
        table.Init();
        EXPECT_EQ(table.language, c.language);
        EXPECT_EQ(table.GetString(1), c.gold);
        e.data().Emplace<SettingData>();
        EXPECT_EQ(SettingData::Instance()->GetLanguage(), c.language);
    }
}

TEST(Localization, LookupsByRowAndByEnglishText) {
    engine::Engine e;
    Localization& table = SmallTable(e);
    // Setting the field changes the language in memory, without going through SetLanguage and its
    // save.
    table.language = L::Korean;
    EXPECT_EQ(table.GetString(0), "영");
    // Valid rows here are 0 to 2. Outside them GetString gives a single space, so a caller still
    // has something to show, while FindByIndex gives null.
    EXPECT_EQ(table.GetString(3), " ");  // the row count
    EXPECT_EQ(table.GetString(-1), " ");
    EXPECT_EQ(table.FindByIndex(3), nullptr);
    EXPECT_EQ(table.GetString("Gold"), "골드");  // the first of two rows with that text
    // An English text without a row comes back unchanged, so it is shown untranslated.
    EXPECT_EQ(table.GetString("Silver"), "Silver");
    EXPECT_EQ(table.Find("Silver"), nullptr);
    table.language = L::Portuguese;
    EXPECT_EQ(table.GetString("Zero"), "Zero");
}

TEST(Localization, SetLanguageSavesTheNameThroughTheSaveFunctions) {
    engine::Engine e;
    Localization& table = SmallTable(e);
    table.SetLanguage(L::Spanish);
    EXPECT_EQ(table.language, L::Spanish);
    EXPECT_EQ(engine::Prefs::Encrypted().GetString("Language"), "Spanish");
    ASSERT_NE(PlayerData::saveString().Find("Language"), nullptr);
    EXPECT_EQ(*PlayerData::saveString().Find("Language"), "Spanish");
}

TEST(LocalText, FillsItsTextsWhenEnabled) {
    testsupport::Driver d;
    Localization& table = SmallTable(d.engine());
    table.language = L::French;
    engine::Ref<LocalText> local;
    std::vector<engine::Ref<engine::Text>> texts;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* canvas = engine::CreateCanvas("Canvas");
        for (int i = 0; i < 5; ++i) {
            auto* t = engine::CreateUIObject("T" + std::to_string(i), canvas)->AddComponent<engine::Text>();
            // A starting text of its own makes it visible when LocalText leaves a field alone.
            t->text = "as built";
            texts.emplace_back(t);
        }
        local = canvas->AddComponent<LocalText>();
        // An entry holds the target, a row number, an English text and whether to use capitals.
        // Row 0 means no row was chosen, so the text is looked up instead; with that empty too,
        // the target keeps what it had.
        local->locals = {{texts[0], 1, "", false},
                         {texts[1], 0, "Zero", true},
                         {texts[2], 0, "Missing", false},
                         {texts[3], 0, "", false},
                         {texts[4], 2, "", true}};
    });
    d.Start("S");
    EXPECT_EQ(texts[0]->text, "Or");
    EXPECT_EQ(texts[1]->text, "ZÉRO");  // row 0 only by its English text
    EXPECT_EQ(texts[2]->text, "Missing");
    EXPECT_EQ(texts[3]->text, "as built");
    // Row 2 is read by its number. A search for its English text "Gold" would have stopped at row
    // 1 and given "OR".
    EXPECT_EQ(texts[4]->text, "OR BIS");
    table.language = L::Korean;
    // Switching the object off and on enables the component again, which fills the texts in the
    // new language.
    local->gameObject()->SetActive(false);
    local->gameObject()->SetActive(true);
    EXPECT_EQ(texts[0]->text, "골드");
}

TEST(Localization, UpperCaseFollowsTheInvariantRules) {
    EXPECT_EQ(ToUpperInvariant("pierre d'âme"), "PIERRE D'ÂME");
    // The last letter needs a mapping of its own: in Unicode ÿ is U+00FF and Ÿ is U+0178, not 32
    // places lower as with ñ and Ñ.
    EXPECT_EQ(ToUpperInvariant("ñandú ção œuvre ÿ"), "ÑANDÚ ÇÃO ŒUVRE Ÿ");
    // Hangul has no upper and lower case, so the text must come back as it was.
    EXPECT_EQ(ToUpperInvariant("게임 종료"), "게임 종료");
    EXPECT_EQ(ToUpperInvariant("straße"), "STRAßE");  // no one-to-many mappings
}

TEST(StringTable, HoldsTheNamedRowsInTheFiveLanguages) {
    testgame::Game game;
    game.LoadData();
    const Localization* table = Localization::Instance();
    ASSERT_NE(table, nullptr);
    struct Named {
        int row;
        const char* en;
    };
    // Rows are found by position, so inserting or removing one in the file would shift the later
    // texts. These pairs catch that.
    for (const Named& n :
         {Named{26, "Undo"}, Named{27, "Remove"}, Named{28, "Link"}, Named{29, "Clone"}, Named{44, "Cancel"},
          Named{45, "OK"}, Named{46, "Quit game"}, Named{47, "Do you want to quit the game?"},
          Named{69, "Soul Stone"}, Named{70, "Gold"}, Named{71, "Crystal"}, Named{202, "Ticket"}}) {
        SCOPED_TRACE(n.row);
        const LocalizationDBData* row = table->FindByIndex(n.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->en, n.en);
        EXPECT_NE(row->ko, row->en);  // a Korean text of its own
        for (const std::string* column : {&row->ko, &row->es, &row->pt, &row->fr})
            EXPECT_FALSE(column->empty());
    }
    // A column a row leaves out in the file reads its English text.
    const LocalizationDBData* placeholder = table->FindByIndex(1);
    EXPECT_EQ(placeholder->ko, placeholder->en);
    EXPECT_EQ(placeholder->ru, placeholder->en);
    // The quit popup's setting stores a row number, not a text. It has to lead to the title that
    // the list above expects in row 46.
    const auto* quit = engine::FindData<AppManagerSettings>();
    EXPECT_EQ(table->FindByIndex(quit->values.quitPopupTitleRow)->en, "Quit game");
}
