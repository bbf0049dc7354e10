// The skill buttons of the game's board scenes: each scene builds the buttons of its set, and a press on
// the screen reaches its board with the set's price, count or cool-down; the stage's tower level rises with
// its button and the stage's TowerUp and LevelUp buttons start their tutorials; a full idle board brought
// back by a start of the app anew is freed with the remove button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/skill_button.h"
#include "combat/hero_controll.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_rect_transform.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/block_battle_manager.h"
#include "modes/stage_battle_ui.h"
#include "screens/talk_manager.h"
#include "tests/modes/idle_fixture.h"
#include "tests/modes/research_fixture.h"
#include "tests/modes/stage_fixture.h"
#include "tests/modes/wave_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kItems = 2;  // of every item-priced skill

// What a test needs of a scene: its board and its frames.
struct Scene {
    BlockManager* board = nullptr;
    std::function<void(int)> step;
};

std::vector<std::string> Names(const BlockManager& board) {
    std::vector<std::string> out;
    for (const auto& ref : board.skillButtons)
        if (const SkillButton* b = ref.get()) out.push_back(b->skillName);
    return out;
}

SkillButton* ButtonOf(const BlockManager& board, std::string_view name) {
    for (const auto& ref : board.skillButtons)
        if (SkillButton* b = ref.get(); b && b->skillName == name) return b;
    return nullptr;
}

bool Shown(const engine::Ref<engine::GameObject>& obj) {
    return obj && obj->activeInHierarchy();
}

void Tap(Scene& s, engine::Vector2 at) {
    engine::Engine::Get().input().QueuePointerDown(at);
    s.step(1);
    engine::Engine::Get().input().QueuePointerUp(at);
    s.step(2);
}

// A press on the button's face, through the screen.
void Press(Scene& s, const SkillButton& button) {
    const engine::Rect r = engine::GetRectTransform(button.body.get())->worldRect();
    Tap(s, {r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

void TapCell(Scene& s, int index) {
    engine::Camera* camera = s.board->mainCamera.get();
    if (!camera) camera = engine::Camera::main();
    const engine::Vector3 at = s.board->Cell(index)->transform()->position();
    Tap(s, camera->WorldToScreenPoint(at).xy());
}

// The cells take these values (the rest empty), figures and all.
void Write(Scene& s, std::vector<int> values) {
    values.resize(kBoardCells);
    for (int i = 0; i < kBoardCells; ++i) {
        s.board->Cell(i)->Clear();
        if (values[static_cast<size_t>(i)] > 0) s.board->SetNumber(i, values[static_cast<size_t>(i)], 1);
    }
    s.step(6);
}

int Value(const Scene& s, int index) {
    return s.board->Cell(index)->value;
}

int Sum(const Scene& s) {
    int sum = 0;
    for (int i = 0; i < kBoardCells; ++i)
        sum += s.board->Cell(i)->value;
    return sum;
}

// Owned items of every item-priced skill, SP to spare, and two ticks of the buttons to see them.
void Stock(Scene& s) {
    // Their first arrival's tutorials seen, so that no talk window covers the buttons.
    for (int tutorial : {15, 16, 17, 18})
        TalkManager::Instance()->SetCompleted(tutorial);
    for (const char* item : {"Link", "Clone", "Undo", "Spawn", "AddMax"})
        InvenData::Add(item, kItems - InvenData::GetAmount(item));
    PlayerData* player = PlayerData::Instance();
    player->maxSP = 20;
    player->SetSP(20);
    s.board->RefreshSkillButtons();
    s.step(8);
}

// Presses the button of `name` and checks what it did to its board and its price.
void PressAndCheck(Scene& s, SkillButton& button) {
    const std::string name = button.skillName;
    SCOPED_TRACE(name);
    BlockManager& b = *s.board;
    PlayerData& player = *PlayerData::Instance();
    s.step(8);  // a tick or two on the board the last press left
    ASSERT_TRUE(Shown(button.body));
    ASSERT_TRUE(button.isActive);
    if (name == "Remove") {
        Write(s, {2, 3});
        const int history = b.GetBackUpCount();
        Press(s, button);
        EXPECT_TRUE(b.isRemove);
        EXPECT_TRUE(Shown(button.selectedUI));
        TapCell(s, 1);
        EXPECT_EQ(Value(s, 1), 0);
        EXPECT_FALSE(b.isRemove);
        EXPECT_EQ(b.GetBackUpCount(), history + 1);
        EXPECT_FLOAT_EQ(button.delayTime, static_cast<float>(button.cost));
        EXPECT_TRUE(button.shadowUI->gameObject()->activeInHierarchy());
        s.step(8);
        EXPECT_FALSE(button.isActive);  // cooling down
    } else if (name == "Link") {
        Write(s, {3, 0, 3, 2});
        Press(s, button);
        EXPECT_TRUE(b.isLink);
        EXPECT_EQ(InvenData::GetAmount(name), kItems);  // paid when it acts
        TapCell(s, 0);
        TapCell(s, 2);
        EXPECT_FALSE(b.isLink);
        EXPECT_EQ(Value(s, 0), 4);
        EXPECT_EQ(Value(s, 2), 0);
        EXPECT_EQ(InvenData::GetAmount(name), kItems - 1);
    } else if (name == "Clone") {
        Write(s, {2, 0, 0, 3});
        const int before = Sum(s);
        Press(s, button);
        EXPECT_TRUE(b.isPause);  // the cells light in turn
        EXPECT_EQ(InvenData::GetAmount(name), kItems - 1);
        s.step(150);
        EXPECT_FALSE(b.isPause);
        EXPECT_GT(Sum(s), before);
    } else if (name == "Undo") {
        Write(s, {5});
        b.AddBackUpCurrentBlocks();
        Write(s, {0, 6});
        s.step(8);
        Press(s, button);
        s.step(30);
        EXPECT_EQ(Value(s, 0), 5);
        EXPECT_EQ(Value(s, 1), 0);
        EXPECT_EQ(InvenData::GetAmount(name), kItems - 1);
    } else if (name == "LevelUp") {
        Write(s, {2, 3});
        player.maxSP = 20;
        player.SetSP(20);
        s.step(8);
        EXPECT_EQ(button.cost, 10);
        Press(s, button);
        EXPECT_EQ(Value(s, 0), 3);
        EXPECT_EQ(Value(s, 1), 4);
        EXPECT_NEAR(player.SP(), 10, 0.5);  // the battle's own income goes on meanwhile
        EXPECT_FLOAT_EQ(button.delayTime, SkillButton::kPressCoolDown);
    } else if (name == "TowerUp") {
        StageData& stages = *StageData::Instance();
        const int tower = stages.towerLevel;
        player.SetSP(20);
        s.step(8);
        EXPECT_EQ(button.cost, SkillButton::TowerUpCost(tower));
        const float sp = player.SP();
        Press(s, button);
        EXPECT_EQ(stages.towerLevel, tower + 1);
        EXPECT_NEAR(player.SP(), sp - static_cast<float>(SkillButton::TowerUpCost(tower)), 0.5);
        EXPECT_EQ(button.cost, SkillButton::TowerUpCost(tower + 1));
    } else if (name == "AddMax") {
        Write(s, {2});
        StageData& stages = *StageData::Instance();
        const float maxSP = player.maxSP;
        ASSERT_LT(stages.playerLevel, stages.playerMaxLevel);
        Press(s, button);
        EXPECT_FLOAT_EQ(player.maxSP, maxSP + 1);
        EXPECT_EQ(InvenData::GetAmount(name), kItems - 1);
    } else if (name == "Spawn") {
        Write(s, {2});
        Press(s, button);
        s.step(10);
        EXPECT_EQ(InvenData::GetAmount(name), kItems - 1);
        EXPECT_EQ(b.GetHeroActiveCount(), 2);
    } else {
        ADD_FAILURE() << "no check for this button";
    }
    b.InitItems();
    b.RefreshSkillButtons();
}

void PressEveryButton(Scene& s, const std::vector<std::string>& expected) {
    ASSERT_NE(s.board, nullptr);
    EXPECT_EQ(Names(*s.board), expected);
    for (const auto& ref : s.board->skillButtons) {
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->blockManager.get(), s.board);
    }
    Stock(s);
    for (const std::string& name : expected)
        if (SkillButton* button = ButtonOf(*s.board, name)) PressAndCheck(s, *button);
}

const std::vector<std::string> kFieldButtons = {"Remove",  "Link",    "Clone",  "Undo",
                                                "LevelUp", "TowerUp", "AddMax", "Spawn"};
const std::vector<std::string> kBoardButtons = {"Remove", "Link", "Clone", "Undo", "Spawn"};

}  // namespace

TEST(SceneSkillButtons, TheStageBattlesButtonsEachDoTheirSkill) {
    stagetest::StageScene game;
    game.Enter(1, 1);
    Scene s{&game.board(), [&](int n) { game.Step(n); }};
    PressEveryButton(s, kFieldButtons);
}

TEST(SceneSkillButtons, TheWaveBattlesButtonsEachDoTheirSkill) {
    wavetest::WaveBattle game;
    // The records a stage battle makes, which show its SP-priced buttons here too.
    InvenData::Add("TowerUp", 0, "default");
    InvenData::Add("LevelUp", 0, "default");
    game.Enter();
    Scene s{&game.board(), [&](int n) { game.Step(n); }};
    PressEveryButton(s, kFieldButtons);
}

TEST(SceneSkillButtons, TheIdleRunsButtonsEachDoTheirSkill) {
    idletest::IdleGame game;
    game.Enter();
    ASSERT_TRUE(game.StepUntil([] { return !GameManager::instance()->IsFading(); }));
    Scene s{&game.board(), [&](int n) { game.Step(n); }};
    PressEveryButton(s, kBoardButtons);
}

TEST(SceneSkillButtons, TheResearchBoardsButtonsEachDoTheirSkill) {
    researchtest::ResearchGame game;
    // Every tier the presses show is found already, so no new-card window covers the buttons.
    game.Open([&] {
        for (int tier = 0; tier < 8; ++tier)
            game.Found(scenetest::kTiers1To14[static_cast<size_t>(tier)]);
    });
    Scene s{&game.board(), [&](int n) { game.driver.StepFrames(n); }};
    PressEveryButton(s, kBoardButtons);
}

TEST(SceneSkillButtons, TheBlockBattlesButtonsEachDoTheirSkill) {
    scenetest::SceneGame game;
    game.SetSquad(1, {scenetest::kTiers1To14.begin(), scenetest::kTiers1To14.begin() + 11});
    game.SelectSquad(1);
    game.Load("BlockBattleScene");
    ASSERT_TRUE(game.StepUntil([] {
        const auto* m = engine::FindObjectOfType<BlockBattleManager>();
        return m && m->playState == BlockBattleManager::RESEARCHSTATE::Play && m->blockManager->isPlay;
    }));
    Scene s{engine::FindObjectOfType<BlockBattleManager>()->blockManager.get(), [&](int n) { game.Step(n); }};
    PressEveryButton(s, kBoardButtons);
}

// Each press of TowerUp raises the tower a level, which the screen shows, at a rising price; the castle's
// SP come faster with it.
TEST(SceneSkillButtons, TheStagesTowerRisesWithItsButton) {
    stagetest::StageScene game;
    game.Enter(1, 1);
    Scene s{&game.board(), [&](int n) { game.Step(n); }};
    SkillButton* tower = ButtonOf(game.board(), "TowerUp");
    ASSERT_NE(tower, nullptr);
    PlayerData& player = game.player();
    player.maxSP = 20;
    for (int level = 1; level <= 3; ++level) {
        EXPECT_EQ(game.stages().towerLevel, level);
        player.SetSP(20);
        s.step(8);
        EXPECT_EQ(tower->cost, SkillButton::TowerUpCost(level));
        EXPECT_EQ(tower->costText->text, std::to_string(SkillButton::TowerUpCost(level)));
        Press(s, *tower);
    }
    EXPECT_EQ(game.stages().towerLevel, 4);
    s.step(4);
    EXPECT_EQ(engine::FindObjectOfType<StageBattleUI>()->playerLevelText->text, "4");
    // Four levels: a point a second.
    player.SetSP(0);
    const double from = engine::Time::time();
    s.step(120);
    EXPECT_NEAR(player.SP(), 4 * 0.25 * (engine::Time::time() - from), 0.05);
}

// The stage's TowerUp button starts tutorial 32 once tutorial 11 is done, and its LevelUp button starts
// tutorial 33 once 32 is done, each when its button can first be used.
TEST(SceneSkillButtons, TheStagesTowerUpAndLevelUpButtonsStartTheirTutorials) {
    stagetest::StageScene game;
    game.Enter(1, 1);
    TalkManager* talk = TalkManager::Instance();
    for (int key : {SkillButton::kTutorialTowerUp, SkillButton::kTutorialLevelUp}) {
        STalkDBData step;
        step.Key = key;
        step.Func = "Talk";
        step.En = "A tutorial of the skill buttons";
        TalkEventData::Instance()->db.push_back(step);
    }
    PlayerData& player = game.player();
    player.maxSP = 20;
    player.SetSP(20);
    game.Step(10);
    EXPECT_FALSE(TalkManager::isPlay());  // tutorial 11 not yet done
    talk->SetCompleted(11);
    ASSERT_TRUE(game.StepUntil([] { return TalkManager::isPlay(); }, 30));
    EXPECT_EQ(talk->talkKey, SkillButton::kTutorialTowerUp);
    talk->DoClose();
    game.Step(10);
    EXPECT_FALSE(TalkManager::isPlay());  // tutorial 32 was closed, not completed
    talk->SetCompleted(SkillButton::kTutorialTowerUp);
    ASSERT_TRUE(game.StepUntil([] { return TalkManager::isPlay(); }, 30));
    EXPECT_EQ(talk->talkKey, SkillButton::kTutorialLevelUp);
}

// A full board without a move, saved by one run of the idle scene, comes back so after a start of the
// app anew; the remove button (a cool-down, no item needed) frees a cell and the board moves again.
TEST(SceneSkillButtons, AFullIdleBoardAfterARestartIsFreedWithTheRemoveButton) {
    testsupport::TempDir dir;
    const std::vector<int> full = {2, 3, 2, 3, 3, 2, 3, 2, 2, 3, 2, 3, 3, 2, 3, 2};
    {
        idletest::IdleGame first(1, dir.path());
        first.SetSquad(0, idletest::kSquad);
        first.SelectSquad(0);
        first.Enter();
        Scene s{&first.board(), [&](int n) { first.Step(n); }};
        Write(s, full);
        first.manager().DoClose();
        ASSERT_TRUE(
            first.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    }
    idletest::IdleGame again(1, dir.path());
    again.Enter();
    ASSERT_TRUE(again.StepUntil([] { return !GameManager::instance()->IsFading(); }));
    Scene s{&again.board(), [&](int n) { again.Step(n); }};
    const std::string grid = scenetest::Grid(again.board());
    ASSERT_EQ(grid, "2 3 2 3 / 3 2 3 2 / 2 3 2 3 / 3 2 3 2");
    again.board().gesture = engine::Vector2::left();
    s.step(20);
    EXPECT_EQ(scenetest::Grid(again.board()), grid);  // no move left
    SkillButton* remove = ButtonOf(again.board(), "Remove");
    ASSERT_NE(remove, nullptr);
    s.step(8);
    ASSERT_TRUE(remove->isActive);
    Press(s, *remove);
    TapCell(s, 0);
    EXPECT_EQ(Value(s, 0), 0);
    EXPECT_FLOAT_EQ(remove->delayTime, static_cast<float>(remove->cost));
    again.board().gesture = engine::Vector2::left();
    s.step(20);
    // The top row slid into the freed cell.
    EXPECT_EQ(Value(s, 0), 3);
    EXPECT_EQ(Value(s, 1), 2);
    EXPECT_EQ(Value(s, 2), 3);
}
