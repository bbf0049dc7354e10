// The idle run and the cloud copy of the save file: a run the return has erased never comes back with a
// restore.
#include <gtest/gtest.h>

#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "modes/idle_return_ui.h"
#include "tests/modes/idle_fixture.h"

namespace {

using idletest::IdleGame;

bool InScene(std::string_view name) {
    return engine::SceneManager::GetActiveScene().name() == name;
}

}  // namespace

TEST(IdleCloudSave, AReturnedRunStaysGoneAfterACloudSaveAndRestore) {
    IdleGame g;
    g.Enter();
    g.Step(60 * 5);
    // A run well under way, saved as it goes: stage 6, wave 4, a speed item running.
    g.manager().SetStageWave(6, 4);
    g.manager().Save();
    InvenData::Add("Timer", 1);
    ASSERT_EQ(g.store().GetInt("IdleStageIndex"), 6);
    ASSERT_TRUE(g.store().HasKey("idlebattle.blocks"));

    engine::GameObject::Find("IdleBattleReturnUI")->SendMessage("Open");
    IdleBattleReturnUI& window = *g.manager().returnUI;
    window.DoReturn();
    window.DoReturnOK();
    ASSERT_TRUE(g.StepUntil([] { return InScene("MainMenuScene"); }));

    // The cloud save uploads the export's bytes; the restore writes them back and imports them.
    auto cloud = g.player().GetSaveData();
    ASSERT_TRUE(cloud);
    ASSERT_TRUE(g.player().LoadFromBytes(*cloud));
    auto imported = g.player().LoadFromFile();
    ASSERT_TRUE(imported && *imported);
    for (const char* key : {"IdleStageIndex", "IdleWaveIndex", "IdleholyLevel", "IdlePlayTimeSec",
                            "IdleIsBossWave", "idlebattle.blocks", "Timer"})
        EXPECT_FALSE(g.store().HasKey(key)) << key;
    EXPECT_EQ(g.store().GetInt("IdlePlayCount"), 1);  // the history of the return stays

    // The next run starts from the first stage.
    g.Enter();
    EXPECT_EQ(IdleBattleManager::stageIndex(), 1);
    EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
}
