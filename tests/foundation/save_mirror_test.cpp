/*
 * Checks the in-memory copy of saved values that PlayerData keeps beside the encrypted preference
 * store. Saves go in through PlayerData's Save functions, then the tests compare what the store
 * returns with what the map for that kind of value holds. The engine must exist before the first
 * save, since both the store and the maps belong to its lifetime. The last test needs no engine,
 * because it drives a bare SaveMirror.
 */
#include <gtest/gtest.h>

#include "engine/storage/preferences.h"
#include "foundation/player_data.h"

namespace {

// Looked up at each call instead of being kept, because the tests build engines of their own.
engine::PreferenceStore& Store() {
    return engine::Prefs::Encrypted();
}

template <class V>
std::vector<std::pair<std::string, V>> Entries(const SaveMirror<V>& map) {
    // Copies in iteration order, so comparing the result checks the order of the keys as well as
    // their values.
    return {map.begin(), map.end()};
}

// A store that refuses every value.
class RefusingStore final : public engine::PreferenceStore {
  public:
    bool HasKey(std::string_view) const override { return false; }
    bool DeleteKey(std::string_view) override { return false; }
    bool DeleteAll() override { return false; }

  protected:
    // Returning false here is the refusal that the logging test provokes.
    bool Write(std::string_view, engine::PreferenceKind, engine::ByteView) override { return false; }
    std::optional<Value> Read(std::string_view) const override { return std::nullopt; }
};

}  // namespace

TEST(SaveMirror, EachSaveWritesTheStoreAndKeepsTheLastValueByKeyInFirstWriteOrder) {
    engine::Engine e;
    PlayerData::SaveInt("PlayerGold", 1);
    PlayerData::SaveInt("PlayerLevel", 3);
    // The second write to PlayerGold replaces 1 with 2 but keeps its place ahead of PlayerLevel.
    PlayerData::SaveInt("PlayerGold", 2);
    EXPECT_EQ(Store().GetInt("PlayerGold"), 2);
    EXPECT_EQ(Entries(PlayerData::saveInt()),
              (std::vector<std::pair<std::string, int32_t>>{{"PlayerGold", 2}, {"PlayerLevel", 3}}));

    PlayerData::SaveString("PlayerNickName", "Rin");
    PlayerData::SaveFloat("Volume", 0.25f);
    PlayerData::SaveBool("Setting_Sfx", true);
    EXPECT_EQ(Store().GetString("PlayerNickName"), "Rin");
    EXPECT_EQ(Store().GetFloat("Volume"), 0.25f);
    EXPECT_TRUE(Store().GetBool("Setting_Sfx"));
    EXPECT_EQ(*PlayerData::saveFloat().Find("Volume"), 0.25f);
    EXPECT_TRUE(*PlayerData::saveBool().Find("Setting_Sfx"));
}

TEST(SaveMirror, OnlyTheSaveFunctionsFillIt) {
    engine::Engine e;
    Store().SetInt("Direct", 5);  // straight to the store
    PlayerData::SaveInt("PlayerGold", 7);
    EXPECT_FALSE(PlayerData::saveInt().Contains("Direct"));
    ASSERT_TRUE(PlayerData::saveInt().Contains("PlayerGold"));
    EXPECT_EQ(*PlayerData::saveInt().Find("PlayerGold"), 7);
}

TEST(SaveMirror, OneKeyThroughTwoKindsIsInBothMapsAndTheBoolFloatOverloadFillsTheBools) {
    engine::Engine e;
    PlayerData::SaveString("Mixed", "a");
    PlayerData::SaveInt("Mixed", 1);
    EXPECT_TRUE(PlayerData::saveString().Contains("Mixed"));
    EXPECT_TRUE(PlayerData::saveInt().Contains("Mixed"));
    EXPECT_EQ(Store().GetInt("Mixed"), 1);  // the store keeps the last kind written

    // The argument is a bool, so overload resolution picks the bool version despite the function's
    // name.
    PlayerData::SaveFloat("Flag", true);
    EXPECT_TRUE(PlayerData::saveBool().Contains("Flag"));
    EXPECT_FALSE(PlayerData::saveFloat().Contains("Flag"));
    EXPECT_TRUE(Store().GetBool("Flag"));
}

TEST(SaveMirror, EachEngineStartsEmpty) {
    {
        engine::Engine e;
        PlayerData::SaveInt("PlayerGold", 1);
    }
    // The first engine was destroyed at the end of the block above, and its PlayerGold entry must
    // not show up here.
    engine::Engine e;
    EXPECT_TRUE(PlayerData::saveInt().empty());
}

TEST(SaveMirror, AStoreThatRefusesAValueIsLoggedAndTheCallerHearsNothing) {
    engine::Engine e;
    std::vector<std::string> logged;
    e.SetLogSink([&](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
    e.System<engine::Preferences>().Install(std::make_unique<RefusingStore>(), nullptr);
    PlayerData::SaveInt("PlayerGold", 9);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("PlayerGold"), std::string::npos);
    // The map takes the value even though the store refused it, so the two differ from here on.
    EXPECT_EQ(*PlayerData::saveInt().Find("PlayerGold"), 9);
}

TEST(SaveMirror, DroppedKeysLeaveTheOthersInOrderAndOneWrittenAgainComesLast) {
    SaveMirror<int> map;
    for (const auto& [key, value] : {std::pair{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}})
        map.Set(key, value);
    map.EraseIf([](const std::string& key) { return key == "b" || key == "d"; });
    EXPECT_EQ(Entries(map), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"c", 3}}));
    EXPECT_EQ(map.Find("b"), nullptr);
    // An erased key counts as new and goes to the end, while c still exists and is updated in
    // place: a, c becomes a, c, b.
    map.Set("b", 5);
    map.Set("c", 6);
    EXPECT_EQ(Entries(map), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"c", 6}, {"b", 5}}));
}
