/*
 * Checks how progress travels through the save file and the cloud bytes. An export sorts values by
 * kind into sections, each a JSON text inside an outer JSON object, and encrypts the whole. An
 * import decrypts and checks all of it, then writes either everything it takes over or nothing to
 * the preference store; the game in memory follows only at its next load. Plain and Section undo
 * these layers for the tests, while Outer and WriteFile build them. The file lies in the running
 * game's folder, so the tests create a PlayerGame before they touch it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "tests/foundation/player_fixture.h"

using testgame::PlayerGame;

namespace {

// The file's plain content, decrypted with the game's password.
engine::OrderedJson Plain(const std::filesystem::path& file) {
    auto text = engine::ReadTextFile(file);
    // EXPECT is used here because ASSERT works only in functions returning void, and this one
    // returns the parsed content.
    EXPECT_TRUE(text);
    auto plain = GameManager::Decrypt(*text);
    EXPECT_TRUE(plain) << plain.error().message;
    auto json = engine::ParseJson(*plain);
    EXPECT_TRUE(json);
    return *json;
}

// A section is stored as text and not as a nested object, so it has to be parsed a second time.
engine::OrderedJson Section(const engine::OrderedJson& outer, const char* name) {
    return *engine::ParseJson(outer.at(name).get<std::string>());
}

// A save file with the given sections (texts of JSON objects), under the game's password.
void WriteFile(const std::string& plain) {
    engine::Status written = engine::WriteFileAtomic(SaveFilePath(), *GameManager::Encrypt(plain));
    ASSERT_TRUE(written) << written.message();
}

std::string Outer(const std::string& strings, const std::string& ints, const std::string& floats,
                  const std::string& bools) {
    // No double section is written. The import tests built on this show that a file without one is
    // still accepted.
    engine::OrderedJson outer;
    outer["string"] = strings;
    outer["int"] = ints;
    outer["float"] = floats;
    outer["bool"] = bools;
    return engine::DumpJson(outer);
}

// A store kept in memory that refuses every value of one key, and groups changes in batches.
class RefusingOneKey final : public engine::PreferenceStore {
  public:
    explicit RefusingOneKey(std::string refused) : refused_(std::move(refused)) {}
    bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
    bool DeleteKey(std::string_view key) override {
        // A key that is not there counts as deleted too, so the result is true either way.
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
        return true;
    }
    bool DeleteAll() override {
        values_.clear();
        return true;
    }

  protected:
    bool Write(std::string_view key, engine::PreferenceKind kind, engine::ByteView payload) override {
        // Fails before anything is stored. Only writing treats this key differently; looking it up
        // and deleting it work as for other keys.
        if (key == refused_) return false;
        values_.insert_or_assign(std::string(key),
                                 Value{kind, engine::Bytes(payload.begin(), payload.end())});
        return true;
    }
    std::optional<Value> Read(std::string_view key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<Value>(it->second);
    }
    bool BeginBatch() override {
        // Keeps a copy of the whole map, so a rollback restores overwritten values and removes new
        // ones alike. There is only one copy, so a second BeginBatch would replace the state to
        // return to.
        before_ = values_;
        return true;
    }
    bool CommitBatch() override { return true; }
    void RollbackBatch() override { values_ = before_; }

  private:
    std::string refused_;
    std::map<std::string, Value, std::less<>> values_, before_;
};

}  // namespace

TEST(SaveFile, AnExportCarriesTheProfileSquadsAndProgressOfThisRun) {
    PlayerGame game;
    // Player and stages are both loaded first, since the export is expected to hold keys of each,
    // such as PlayerGold and StageIndex.
    game.player().Load();
    game.stages().Load();
    ASSERT_TRUE(game.player().SaveToFile());
    const auto path = SaveFilePath();
    EXPECT_EQ(path.filename(), "GH5150.qvd");
    EXPECT_EQ(path.parent_path(), game.dir.path());

    const engine::OrderedJson outer = Plain(path);
    std::vector<std::string> order;
    for (const auto& [name, value] : outer.items()) {
        order.push_back(name);
        EXPECT_TRUE(value.is_string()) << name;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"string", "int", "float", "bool", "double"}));
    // Nothing in this run wrote a float, a bool or a double.
    EXPECT_EQ(outer["float"], "{}");
    EXPECT_EQ(outer["bool"], "{}");
    EXPECT_EQ(outer["double"], "{}");
    const auto ints = Section(outer, "int");
    const auto strings = Section(outer, "string");
    for (const char* key : {"GameSaveVerTime", "PlayerLevel", "PlayerExp", "PlayerGold", "PlayerCristal",
                            "PlayerCube", "PlayerStar", "PlayerHighStage", "PlayerBook", "PlayerTicket",
                            "StageIndex", "WaveIndex", "SaveVer"})
        EXPECT_TRUE(ints.contains(key)) << key;
    for (const char* key : {"PlayerUserID", "PlayerNickName", "Inventory", "PlayerDecs", "StageMode",
                            "StageStats", "QuestStats"})
        EXPECT_TRUE(strings.contains(key)) << key;
    EXPECT_EQ(strings["Inventory"], game.store().GetString("Inventory"));
    EXPECT_EQ(ints["PlayerCristal"], 10);
    EXPECT_EQ(ints["SaveVer"], GameManager::GetVersionTime());
    // Written straight to the store: never in the file.
    for (const char* key : {"SetBadge", "PlaySwitch"})
        EXPECT_FALSE(strings.contains(key) || ints.contains(key)) << key;
    // The bytes of the cloud copy are the file's.
    auto bytes = game.player().GetSaveData();
    // The file is read for the comparison only after GetSaveData, because that call writes an
    // export of its own.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, *engine::ReadFile(path));
}

TEST(SaveFile, AnExportKeepsEachMapsKeysInFirstWriteOrder) {
    PlayerGame game;
    PlayerData::SaveFloat("Volume", 0.25f);
    // A bool passed to SaveFloat lands in the bool section as true, not among the floats as a
    // number.
    PlayerData::SaveFloat("Flag", true);
    PlayerData::SaveString("Language", "Korean");
    ASSERT_TRUE(game.player().SaveToFile());
    const auto outer = Plain(SaveFilePath());
    EXPECT_EQ(outer["float"], R"({"Volume":0.25})");
    EXPECT_EQ(outer["bool"], R"({"Flag":true})");
    // Language was saved before the export added the profile's own strings, so it keeps the first
    // place.
    EXPECT_EQ(Section(outer, "string").begin().key(), "Language");
}

TEST(SaveFile, AnImportWritesTheStoreAndLeavesTheGameInMemoryAsItIs) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.SetGold(20);
    WriteFile(Outer(R"({"PlayerNickName":"Kim","Language":"French"})",
                    R"({"PlayerGold":500,"GameSaveVerTime":12})", R"({"Volume":0.5})",
                    R"({"Setting_Bgm":true})"));
    // Moves the clock on an hour, so that the import's time differs from the one before it, and
    // from the 12 in the file.
    game.Jump(3600);
    auto imported = p.LoadFromFile();
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_TRUE(*imported);
    EXPECT_EQ(game.store().GetInt("PlayerGold"), 500);
    EXPECT_EQ(p.Gold(), 20);  // until the next load
    EXPECT_EQ(game.store().GetString("Language"), "French");
    EXPECT_TRUE(game.store().GetBool("Setting_Bgm"));
    EXPECT_FALSE(game.store().HasKey("Volume"));  // floats are never imported
    EXPECT_EQ(game.store().GetInt("GameSaveVerTime"), GameManager::GetVersionTime());  // the import's time
    // Find returns a pointer that may be null, hence the test before it is read. The import writes
    // to the store and does not put the 500 into this map, from which exports are made.
    EXPECT_FALSE(PlayerData::saveInt().Find("PlayerGold") &&
                 *PlayerData::saveInt().Find("PlayerGold") == 500);
    p.LoadRes();
    EXPECT_EQ(p.Gold(), 500);
}

TEST(SaveFile, NoFileIsNoImport) {
    PlayerGame game;
    auto imported = game.player().LoadFromFile();
    // The result tells three outcomes apart: an error for a file that cannot be used, true after
    // an import, and false without an error when there is no file.
    ASSERT_TRUE(imported);
    EXPECT_FALSE(*imported);
}

TEST(SaveFile, AFileThatCannotBeReadChangesNothing) {
    struct Case {
        const char* what;
        std::string content;  // written as is
    };
    testsupport::Driver settings;  // the game's password for the cases' files
    auto cipher = [](const std::string& plain) { return *GameManager::Encrypt(plain); };
    const std::string ints = R"({"PlayerGold":500})";
    // Many cases pair a good PlayerGold of 500 with one bad entry, so an import that wrote while
    // still checking would leave 500 in the store instead of 20. The value 4294967296 is 2 to the
    // power of 32, too large for a 32-bit int. The float section has to be well formed even though
    // its values are not imported.
    const Case cases[] = {
        {"an empty file", ""},
        {"not Base64", "this is no save file"},
        {"another password", *GameManager::Encrypt(Outer("{}", ints, "{}", "{}"), "another password!")},
        {"not UTF-8 inside", cipher("\xff\xfe")},
        {"not JSON", cipher("{ half a file")},
        {"a JSON array", cipher("[1, 2]")},
        {"a section missing", cipher(R"({"string":"{}","int":"{\"PlayerGold\":500}","float":"{}"})")},
        {"a section that is no text", cipher(R"({"string":{},"int":"{}","float":"{}","bool":"{}"})")},
        {"a section that is no object", cipher(Outer("[]", ints, "{}", "{}"))},
        {"a float section that is no object", cipher(Outer("{}", ints, "7", "{}"))},
        {"text in the ints", cipher(Outer("{}", R"({"PlayerGold":500,"PlayerCube":"many"})", "{}", "{}"))},
        {"an int past 32 bits",
         cipher(Outer("{}", R"({"PlayerGold":500,"PlayerCube":4294967296})", "{}", "{}"))},
        {"a number in the strings", cipher(Outer(R"({"PlayerNickName":3})", ints, "{}", "{}"))},
        {"a text in the bools", cipher(Outer("{}", ints, "{}", R"({"Setting_Bgm":"yes"})"))},
        {"a double section that is no text",
         cipher(R"({"string":"{}","int":"{\"PlayerGold\":500}","float":"{}","bool":"{}","double":{}})")},
        {"a text in the doubles",
         cipher(R"({"string":"{}","int":"{\"PlayerGold\":500}","float":"{}","bool":"{}",)"
                R"("double":"{\"Timer\":\"soon\"}"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerGame game;
        game.store().SetInt("PlayerGold", 20);
        ASSERT_TRUE(engine::WriteFileAtomic(SaveFilePath(), c.content));
        auto imported = game.player().LoadFromFile();
        ASSERT_FALSE(imported);
        EXPECT_NE(imported.error().message.find("GH5150.qvd"), std::string::npos) << imported.error().message;
        EXPECT_EQ(game.store().GetInt("PlayerGold"), 20);
        // The import's time is not written either, so a failed import leaves no trace of having
        // taken place.
        EXPECT_FALSE(game.store().HasKey("GameSaveVerTime"));
        EXPECT_EQ(*engine::ReadTextFile(SaveFilePath()), c.content);  // the file is left as it was
    }
}

TEST(SaveFile, AnImportTheStoreRefusesInPartWritesNothing) {
    PlayerGame game;
    // Replaced before the first write, so that the 20 gold below already lies in the refusing
    // store.
    game.engine().System<engine::Preferences>().Install(std::make_unique<RefusingOneKey>("PlayerCube"),
                                                        nullptr);
    game.store().SetInt("PlayerGold", 20);
    // The refused PlayerCube stands between two acceptable ints, with a string and a bool beside
    // them, so values of several kinds would remain if the import did not undo its writes.
    WriteFile(Outer(R"({"Language":"French"})", R"({"PlayerGold":500,"PlayerCube":3,"PlayerStar":9})", "{}",
                    R"({"Setting_Bgm":true})"));
    auto imported = game.player().LoadFromFile();
    ASSERT_FALSE(imported);
    EXPECT_NE(imported.error().message.find("nothing of it was imported"), std::string::npos);
    EXPECT_EQ(game.store().GetInt("PlayerGold"), 20);
    for (const char* key : {"PlayerStar", "Language", "Setting_Bgm", "GameSaveVerTime"})
        EXPECT_FALSE(game.store().HasKey(key)) << key;
}

TEST(SaveFile, BytesFromTheCloudOnlyReplaceTheFile) {
    PlayerGame game;
    const engine::Bytes bytes = {'n', 'o', 't', ' ', 'y', 'e', 't'};
    // The content is not examined here: seven bytes that are no save file are accepted, and the
    // store stays as it was.
    ASSERT_TRUE(game.player().LoadFromBytes(bytes));
    EXPECT_EQ(*engine::ReadFile(SaveFilePath()), bytes);
    EXPECT_FALSE(game.store().HasKey("GameSaveVerTime"));

    // A round trip through the cloud bytes restores the store on another device.
    PlayerGame first;
    first.player().Load();
    // player() goes through PlayerData::Instance() and not through the fixture it is called on, so
    // the work on first is finished before second is created.
    first.player().SetGold(777);
    auto cloud = first.player().GetSaveData();
    ASSERT_TRUE(cloud);
    PlayerGame second;
    ASSERT_TRUE(second.player().LoadFromBytes(*cloud));
    auto imported = second.player().LoadFromFile();
    ASSERT_TRUE(imported && *imported);
    EXPECT_EQ(second.store().GetInt("PlayerGold"), 777);
}

TEST(SaveFile, AnExportThatCannotBeWrittenIsReported) {
    PlayerGame game;
    // A file cannot take the place of a folder with the same name, so the write has to fail.
    // GetSaveData depends on that write and fails with it.
    std::filesystem::create_directories(SaveFilePath());  // a folder in the file's place
    engine::Status saved = game.player().SaveToFile();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.message().find("GH5150.qvd"), std::string::npos);
    EXPECT_FALSE(game.player().GetSaveData());
}

// An idle run erased by its return, a board started anew: what the store no longer holds, no export
// brings back, whichever kind it was written as.
TEST(SaveFile, AKeyDeletedFromTheStoreLeavesTheNextExport) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all keys deleted" : "one key deleted each");
        PlayerGame game;
        // Saved through PlayerData but deleted directly in the store below, so the export has to
        // notice by itself that its maps name keys the store no longer has.
        PlayerData::SaveString("idlebattle.blocks", "board");
        PlayerData::SaveInt("IdleStageIndex", 7);
        PlayerData::SaveFloat("IdleSpeed", 1.5f);
        PlayerData::SaveBool("IdleIsBossWave", true);
        PlayerData::SaveDouble("Timer", 1300);
        PlayerData::SaveInt("IdlePlayCount", 2);  // kept by the return
        if (all) {
            game.store().DeleteAll();
        } else {
            for (const char* key :
                 {"idlebattle.blocks", "IdleStageIndex", "IdleSpeed", "IdleIsBossWave", "Timer"})
                game.store().DeleteKey(key);
        }
        ASSERT_TRUE(game.player().SaveToFile());
        const engine::OrderedJson outer = Plain(SaveFilePath());
        EXPECT_FALSE(Section(outer, "string").contains("idlebattle.blocks"));
        EXPECT_FALSE(Section(outer, "int").contains("IdleStageIndex"));
        // A section whose last key is gone stays in the file as an empty object.
        EXPECT_EQ(Section(outer, "float"), engine::OrderedJson::object());
        EXPECT_EQ(Section(outer, "bool"), engine::OrderedJson::object());
        EXPECT_EQ(Section(outer, "double"), engine::OrderedJson::object());
        // The single deletes leave this key alone, so it is still exported then; after DeleteAll
        // it is gone like the rest.
        EXPECT_EQ(Section(outer, "int").contains("IdlePlayCount"), !all);
        // The export also drops the key from the map, so a later export cannot bring it back.
        EXPECT_FALSE(PlayerData::saveInt().Contains("IdleStageIndex"));
        // The export wrote the profile afresh, so it is there after a delete of everything too.
        EXPECT_TRUE(Section(outer, "int").contains("PlayerGold"));

        // Written again, it is carried again.
        PlayerData::SaveInt("IdleStageIndex", 1);
        ASSERT_TRUE(game.player().SaveToFile());
        EXPECT_EQ(Section(Plain(SaveFilePath()), "int")["IdleStageIndex"], 1);
    }
}

// Values a new device needs that their owners write only when they change: an export after a start of the
// app carries what the store holds of them, and the import writes each back as its kind.
TEST(SaveFile, AnExportCarriesTheStoredItemEndsRewardQueueAndPlayedEventsOfEarlierRuns) {
    // The only thing that passes from the first game to the second; the block ends the first one
    // before the device starts.
    engine::Bytes bytes;
    {
        PlayerGame game;
        game.player().Load();
        // Set in the store and not through PlayerData, as values left by an earlier run would be.
        // A float near 1.7 billion moves in steps of 128, so the half second in Timer needs a
        // double.
        game.store().SetDouble("Timer", 1700000300.5);
        game.store().SetDouble("Power", 1700000180);
        game.store().SetString("Healer", "no double");  // another kind is not taken for one
        game.store().SetInt("UnlimitTicketTime", 1700086400);
        game.store().SetString("OpenRewardList", R"({"items":[{"key":"Box1","count":1}]})");
        game.store().SetString("TalkStats", R"({"items":[902]})");
        auto saved = game.player().GetSaveData();
        ASSERT_TRUE(saved);
        bytes = *saved;
        const engine::OrderedJson outer = Plain(SaveFilePath());
        // Compared as text: the whole number 1700000180 is written with .0, which keeps it a
        // floating-point number when it is parsed again.
        EXPECT_EQ(outer["double"], R"({"Timer":1700000300.5,"Power":1700000180.0})");
        EXPECT_EQ(Section(outer, "int")["UnlimitTicketTime"], 1700086400);
        EXPECT_EQ(Section(outer, "string")["OpenRewardList"], R"({"items":[{"key":"Box1","count":1}]})");
        EXPECT_EQ(Section(outer, "string")["TalkStats"], R"({"items":[902]})");
        EXPECT_FALSE(Section(outer, "string").contains("Healer"));
        EXPECT_EQ(game.store().GetString("Healer"), "no double");  // the export changed nothing stored
    }
    PlayerGame device;
    // Puts the bytes in place as this device's save file; the store is filled only by the
    // LoadFromFile that follows.
    ASSERT_TRUE(device.player().LoadFromBytes(bytes));
    auto imported = device.player().LoadFromFile();
    ASSERT_TRUE(imported && *imported);
    EXPECT_EQ(device.store().GetDouble("Timer"), 1700000300.5);
    EXPECT_EQ(device.store().GetDouble("Power"), 1700000180);
    // The text under this key was left out of the export, so the new device has no such key at
    // all.
    EXPECT_FALSE(device.store().HasKey("Healer"));
    EXPECT_EQ(device.store().GetInt("UnlimitTicketTime"), 1700086400);
    EXPECT_EQ(device.store().GetString("TalkStats"), R"({"items":[902]})");
    EXPECT_EQ(device.store().GetString("OpenRewardList"), R"({"items":[{"key":"Box1","count":1}]})");
}
