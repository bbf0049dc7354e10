#pragma once
// The game at the main menu with its research tab open: the board playing from a fixed seed, the windows
// at hand, swipes made with the pointer on the board, values written into the cells for a test's board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/block_manager.h"
#include "board/slide_rule.h"
#include "engine/render/camera.h"
#include "foundation/object_pooler.h"
#include "modes/research_manager.h"
#include "modes/research_select_manager.h"
#include "modes/research_windows.h"
#include "screens/card_controll.h"
#include "screens/main_menu.h"
#include "screens/talk_manager.h"
#include "tests/modes/scene_fixture.h"
#include "tests/screens/screens_fixture.h"

namespace researchtest {

struct ResearchOptions {
    uint64_t seed = 1;
    bool skipIntroTalk = true;  // the research tutorial counts as seen
};

class ResearchGame : public screenstest::ScreensGame {
  public:
    explicit ResearchGame(ResearchOptions options = {}) : options_(options) {}
    // Saves in `storeDir`, which outlives the game.
    ResearchGame(const std::filesystem::path& storeDir, ResearchOptions options)
        : ScreensGame(storeDir), options_(options) {}

    // The menu, then its research tab, until the board plays.
    void Open(const std::function<void()>& beforeTab = {}) {
        Start();
        GameManager::LoadScene("MainMenuScene");
        driver.StepFrames(2);
        menu_ = engine::FindObjectOfType<MainMenuManager>();
        ASSERT_NE(menu_.get(), nullptr);
        if (options_.skipIntroTalk) TalkManager::Instance()->SetCompleted(9);
        engine::Random::Gameplay().Seed(options_.seed);
        engine::Random::Cosmetic().Seed(options_.seed + 1);
        if (beforeTab) beforeTab();
        ShowTab();
    }
    // The research tab shown (again), until its board plays.
    void ShowTab() {
        menu_->OnResearch();
        driver.StepFrames(1);
        research_ = engine::FindObjectOfType<ResearchManager>();
        ASSERT_NE(research_.get(), nullptr);
        ASSERT_TRUE(driver.StepUntil([this] { return board().isPlay; }, 600));
        Settle();
    }
    void LeaveTab() {
        menu_->OnHeros();
        driver.StepFrames(1);
    }

    MainMenuManager& menu() { return *menu_; }
    ResearchManager& research() { return *research_; }
    BlockManager& board() { return *research_->blockManager; }
    ResearchListManager& list() { return *research_->listManager; }
    ResearchResetManager& reset() { return *research_->resetManager; }
    ResearchSelectManager& select() { return *research_->selectCardManager; }

    // Steps until every placement on its way has ended and the figures stand.
    void Settle() {
        driver.StepUntil([this] { return board().GetSearchCount() == 0; }, 240);
        driver.StepFrames(12);
    }
    // A drag across the board's middle, as a finger makes it.
    void Swipe(SlideDirection direction) {
        const engine::Vector2 at = BoardMiddle();
        const engine::Vector2 step = direction == SlideDirection::Up     ? engine::Vector2{0, 40}
                                     : direction == SlideDirection::Down ? engine::Vector2{0, -40}
                                     : direction == SlideDirection::Left ? engine::Vector2{-40, 0}
                                                                         : engine::Vector2{40, 0};
        driver.PressPointer(at);
        driver.StepFrames(2);
        driver.MovePointer(at + step);
        driver.StepFrames(2);
        driver.MovePointer(at + step * 2.0f);
        driver.StepFrames(2);
        driver.ReleasePointer(at + step * 2.0f);
        driver.StepFrames(2);
        Settle();
    }
    engine::Vector2 BoardMiddle() {
        const engine::Vector3 world = board().transform()->position();
        return engine::Camera::main()->WorldToScreenPoint(world).xy();
    }
    // Writes the values (cell = column + 4 x row) into the cells (figures drawn by the research rule),
    // without score or placements.
    void Fill(const BoardValues& values) {
        for (int i = 0; i < kBoardCells; ++i) {
            BlockControll* c = board().Cell(i);
            c->Clear();
            const int v = values[static_cast<size_t>(i)];
            if (v > 0) board().SetNumber(i, v, 1);
        }
        driver.StepFrames(2);
    }
    // Puts a hero into the research squad, owned, as a discovery would.
    void Found(const std::string& key) {
        if (InvenData::GetAmount(key) <= 0) InvenData::Add(key, 1, "default");
        player().AddDec(3, key, true);
    }

  private:
    ResearchOptions options_;
    engine::Ref<MainMenuManager> menu_;
    engine::Ref<ResearchManager> research_;
};

}  // namespace researchtest
