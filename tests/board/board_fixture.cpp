/*
 * Boots an engine of its own around one board and lets tests drive it frame by frame. The
 * constructor builds the scene, steps until the pools are filled and the screen takes touches, and
 * only then sets stage, squad and random seeds. Tests normally call Play() next, place tiles, and
 * act through Swipe() or the pointer calls. Pointer events are only queued, so they need a Step()
 * to take effect. Record() puts a recorder in the board's send slot, and Lines() turns what it
 * caught into text to compare.
 */
#include "tests/board/board_fixture.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "app/register_game.h"
#include "board/board.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"
#include "screens/screen_entries.h"

namespace boardtest {

// Gives one line per message in sending order: a call with the whole number 5 and the float 30
// becomes "AttackedEnemy(5, 30f)", and one without fields ends in "()".
std::vector<std::string> MessageRecorder::Lines() const {
    std::vector<std::string> out;
    for (const Sent& s : sent) {
        std::string line = s.name + "(";
        for (size_t i = 0; i < s.fields.size(); ++i) {
            const kits::NetValue& v = s.fields[i];
            // Floats marked, since a receiver tells them from whole numbers.
            line += (i ? ", " : "") + v.ToString() + (v.Is<float>() ? "f" : "");
        }
        line += ")";
        if (s.target == kits::RpcTarget::All) line += "->all";
        out.push_back(line);
    }
    return out;
}

// The argument is moved into options_, so everything below, the scene callback included, must read
// options_ and not `options`.
BoardHarness::BoardHarness(BoardOptions options) : options_(std::move(options)) {
    engine::EngineConfig config;
    config.contentDir = GAME_CONTENT_DIR;
    config.dataDir = dir_.path();
    config.fixedDeltaTime = options_.frameSeconds;
    config.randomSeed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    // Whatever is not plain information is kept, so a test can look through errors() afterwards.
    engine_->SetLogSink([this](engine::LogLevel level, std::string_view m) {
        if (level != engine::LogLevel::Info) errors_.emplace_back(m);
    });
    RegisterGame(*engine_);
    Device::SetLanguage(engine::SystemLanguage::English);
    Device::SetUniqueIdentifier("board-harness");
    // The callback runs when the scene loads, not here, so board_ stays null until then. Inside it
    // the app manager comes first and the board before its skill buttons, which are handed both
    // the board and the shop manager.
    engine_->RegisterScene("Board", [this](engine::Scene) {
        BuildAppManager();
        engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform()->SetPosition({0, 0, -10});
        cameraObject->AddComponent<engine::Camera>()->orthographicSize = 6.0f;
        board_ = BuildBoard({{0, 0, 0}, 0});
        if (options_.skillButtons) {
            engine::GameObject* canvas = engine::CreateCanvas("SkillCanvas", 10);
            engine::GameObject* row = engine::CreateUIObject("SkillButtons", canvas, {0, -560}, {720, 90});
            BuildSkillButtons(board_, row, ShopManager::Instance());
        }
        if (options_.extraScene) options_.extraScene();
    });
    engine_->Start("Board");
    // Either pool may not exist yet in the first frames, hence the null checks before the flags
    // are read.
    auto loaded = [] {
        const ObjectPooler* units = ObjectPooler::Instance();
        const ObjectFastPooler* effects = ObjectFastPooler::Instance();
        return units && effects && units->isLoadComplete && effects->isLoadComplete;
    };
    // The limit of 1000 frames turns a load that never ends into an exception instead of a hanging
    // test.
    for (int i = 0; i < 1000 && !loaded(); ++i)
        engine_->Step();
    if (!loaded()) throw std::runtime_error("board harness: the pools never filled");
    // The app manager's fade covers the screen (and takes its touches) until it has faded out.
    const engine::Vector2 middle{360, 640};
    // Waits until nothing in the UI is hit at the middle of the screen. Content from extraScene
    // that covers this point would use up all 1000 frames, after which the setup simply goes on.
    for (int i = 0; i < 1000 && engine::UISystem::Get().Raycast(middle); ++i)
        engine_->Step();
    StageData* stage = StageData::Instance();
    stage->mode = options_.mode;
    stage->state = options_.state;
    UseDefaultEnemyList();
    HerosData::Instance()->SetHeroSlot(options_.squad);
    // Seeding comes last, so random numbers drawn while loading do not shift those a test sees.
    // The second stream gets seed + 1 to differ from the first.
    engine::Random::Gameplay().Seed(options_.seed);
    engine::Random::Cosmetic().Seed(options_.seed + 1);
}

// Members are destroyed in reverse order of declaration, so the engine goes before dir_, the
// folder it was given for its data.
BoardHarness::~BoardHarness() = default;

void BoardHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->Step();
}

// Rounds up to whole frames: at 60 per second, 1.05 seconds are 63 frames. The small subtraction
// keeps a quotient a hair above a whole number from costing an extra frame.
void BoardHarness::StepSeconds(double seconds) {
    Step(static_cast<int>(std::ceil(seconds / options_.frameSeconds - 1e-6)));
}

// The condition is tested before each step, so one that already holds returns 0 without running a
// frame.
int BoardHarness::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i <= maxFrames; ++i) {
        if (done()) return i;
        Step();
    }
    return -1;
}

// Makes the engine current itself, so callers need no scope of their own. Play is switched on
// last, after the resets.
void BoardHarness::Play() {
    engine::Engine::CurrentScope scope(*engine_);
    board_->InitBlock();
    board_->ClearAll();
    board_->InitItems();
    board_->backUpBlocks.clear();
    board_->isPlay = true;
}

void BoardHarness::Fill(const BoardValues& values) {
    engine::Engine::CurrentScope scope(*engine_);
    int blank = 0;
    for (int i = 0; i < kBoardCells; ++i) {
        BlockControll& c = cell(i);
        c.Clear();
        const int v = values[static_cast<size_t>(i)];
        if (v > 0)
            c.SetNum(v, 1);
        else
            ++blank;
    }
    // The cells were written directly, past the board, so its count of empty cells is set here to
    // match them.
    board_->blankCount = blank;
}

// Sets the gesture directly, without the pointer, and runs the one frame that acts on it.
void BoardHarness::Swipe(SlideDirection direction) {
    switch (direction) {
        case SlideDirection::Up:
            board_->gesture = engine::Vector2::up();
            break;
        case SlideDirection::Down:
            board_->gesture = engine::Vector2::down();
            break;
        case SlideDirection::Left:
            board_->gesture = engine::Vector2::left();
            break;
        case SlideDirection::Right:
            board_->gesture = engine::Vector2::right();
            break;
    }
    Step();
}

// Reaching maxFrames is not reported, so a test that depends on the end of the placements must
// check the result itself.
void BoardHarness::Settle(int maxFrames) {
    StepUntil([this] { return board_->GetSearchCount() == 0; }, maxFrames);
}

// Aims at the centre of the cell's collider, the shape a touch has to hit, and needs the scene's
// main camera.
engine::Vector2 BoardHarness::ScreenOf(int index) const {
    engine::Engine::CurrentScope scope(*engine_);
    const BlockControll* c = board_->Cell(index);
    const engine::Collider2D* collider = c->GetComponent<engine::Collider2D>();
    const engine::Vector2 world = collider->bounds().center();
    return engine::Camera::main()->WorldToScreenPoint({world.x, world.y, 0}).xy();
}

void BoardHarness::Press(engine::Vector2 screen) {
    engine_->input().QueuePointerDown(screen);
}

void BoardHarness::Move(engine::Vector2 screen) {
    engine_->input().QueuePointerMove(screen);
}

void BoardHarness::Release(engine::Vector2 screen) {
    engine_->input().QueuePointerUp(screen);
}

// Each call replaces the recorder, so a reference from an earlier call must no longer be used.
MessageRecorder& BoardHarness::Record() {
    recorder_ = std::make_shared<MessageRecorder>();
    board_->network = recorder_;
    return *recorder_;
}

// Column c of row r lands at c + kBoardSide * r, and places not given stay 0. Neither the rows nor
// their entries may exceed kBoardSide, since nothing is checked here.
BoardValues Rows(std::initializer_list<std::initializer_list<int>> rows) {
    BoardValues values{};
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (int v : row)
            values[static_cast<size_t>(c++ + kBoardSide * r)] = v;
        ++r;
    }
    return values;
}

// Writes the board on one line with " / " between rows, so a failed comparison stays readable.
std::string Grid(const BoardValues& values) {
    std::ostringstream out;
    for (int r = 0; r < kBoardSide; ++r) {
        for (int c = 0; c < kBoardSide; ++c)
            out << (c ? " " : "") << values[static_cast<size_t>(c + kBoardSide * r)];
        out << (r + 1 < kBoardSide ? " / " : "");
    }
    return out.str();
}

}  // namespace boardtest
