#pragma once
// A headless board for the board tests: a fresh engine with the whole game, the app manager with both
// pools filled, a camera over one board (and its skill buttons when asked), a squad on the hero slots,
// frames stepped at a fixed rate, the pointer driven in screen pixels, and a recorder in the board's send
// slot.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/block_manager.h"
#include "board/skill_button.h"
#include "board/slide_rule.h"
#include "engine/core/engine.h"
#include "foundation/game_types.h"
#include "tests/support/temp_dir.h"

namespace boardtest {

// What the board sent: the call's name, addressees and fields.
class MessageRecorder final : public BoardNetwork {
  public:
    struct Sent {
        std::string name;
        kits::RpcTarget target;
        kits::NetArray fields;
    };
    std::vector<Sent> sent;

    void Send(std::string_view name, kits::RpcTarget target, kits::NetArray fields) override {
        sent.push_back({std::string(name), target, std::move(fields)});
    }
    // "Name(field, field, ...)" per message; "->all" marks a message to both players.
    std::vector<std::string> Lines() const;
};

struct BoardOptions {
    uint64_t seed = 1;
    StageMode mode = StageMode::StageBattle;
    BattleState state = BattleState::Play;
    double frameSeconds = 1.0 / 60.0;
    // The battle squad: tile value N shows entry N - 1.
    std::vector<std::string> squad = {"Soul",        "SheepFarmer", "SheepMilita", "SheepFootman",
                                      "SheepKnight", "SheepPike",   "FlyingSheep", "WizardSheep",
                                      "SheepSiege",  "WindGolem",   "WindDragon",  "SheepKing"};
    // The skill buttons of the settings on a canvas of their own, handed to the board.
    bool skillButtons = false;
    // More content built into the board's scene.
    std::function<void()> extraScene;
};

class BoardHarness {
  public:
    explicit BoardHarness(BoardOptions options = {});
    ~BoardHarness();
    BoardHarness(const BoardHarness&) = delete;
    BoardHarness& operator=(const BoardHarness&) = delete;

    engine::Engine& engine() { return *engine_; }
    BlockManager& board() { return *board_; }
    SkillButton& button(size_t index) { return *board_->skillButtons.at(index).get(); }
    BlockControll& cell(int index) { return *board_->Cell(index); }
    const std::filesystem::path& dataDir() const { return dir_.path(); }
    const std::vector<std::string>& errors() const { return errors_; }

    void Step(int frames = 1);
    void StepSeconds(double seconds);
    // Steps until `done` holds, at most `maxFrames`; the frames it took, or -1.
    int StepUntil(const std::function<bool()>& done, int maxFrames = 600);

    // A cleared board in play, without its intro: record zeroed, nothing armed, no history.
    void Play();
    // Writes the values into the cells as they are (figures included), without score or placements.
    void Fill(const BoardValues& values);
    BoardValues Values() const { return board_->Values(); }
    // One swipe, run by the next frame.
    void Swipe(SlideDirection direction);
    // Steps until every placement on its way has ended.
    void Settle(int maxFrames = 120);

    // The screen point (pixels) over the middle of a cell's tile.
    engine::Vector2 ScreenOf(int index) const;
    void Press(engine::Vector2 screen);
    void Move(engine::Vector2 screen);
    void Release(engine::Vector2 screen);

    // Plugs a fresh recorder into the board's send slot.
    MessageRecorder& Record();

  private:
    BoardOptions options_;
    testsupport::TempDir dir_;
    std::unique_ptr<engine::Engine> engine_;
    BlockManager* board_ = nullptr;
    std::shared_ptr<MessageRecorder> recorder_;
    std::vector<std::string> errors_;
};

// Values from rows written top to bottom: {{r0c0, r0c1, r0c2, r0c3}, {r1...}, ...}.
BoardValues Rows(std::initializer_list<std::initializer_list<int>> rows);
std::string Grid(const BoardValues& values);

}  // namespace boardtest
