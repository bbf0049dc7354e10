/*
 * Builds the merge board with the talk window over it and plays a scripted event without input.
 * The component waits until both object pools are loaded, then starts the board, appends its own
 * rows to the talk table and opens them. From then on a frame counter moves the window forward at
 * a fixed interval.
 */
#include "tests/sandbox/talk_sandbox.h"

#include "board/block_manager.h"
#include "board/board.h"
#include "board/board_only_scenes.h"
#include "engine/render/camera.h"
#include "foundation/app_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "screens/talk_manager.h"
#include "screens/talk_window.h"

namespace {

constexpr int kEvent = 990;
constexpr int kStepFrames = 150;

class TalkSandbox : public engine::Component {
  public:
    // BuildScene fills both refs after AddComponent; Update does nothing while either is null.
    engine::Ref<BlockManager> board;
    engine::Ref<TalkManager> talk;
    int frames = -1;  // since the event began

    void Update() override {
        BlockManager* b = board.get();
        TalkManager* t = talk.get();
        if (!b || !t) return;
        if (frames < 0) {
            const ObjectPooler* units = ObjectPooler::Instance();
            const ObjectFastPooler* effects = ObjectFastPooler::Instance();
            // Until both pools report complete, frames stays at -1 and the check repeats on the
            // next update.
            if (!units || !effects || !units->isLoadComplete || !effects->isLoadComplete) return;
            Begin(*b, *t);
        }
        b->soulPoint = 12;  // every tile is ready to spawn
        // Begin leaves frames at 0 and the same update raises it to 1, so the steps come at 150,
        // 300 and so on.
        if (++frames % kStepFrames != 0) return;
        // The touch marker takes its own tap; every other step the continue press.
        if (t->pointUI && t->pointUI->gameObject()->activeInHierarchy())
            t->TouchHero();
        else
            t->DoNext();
    }

  private:
    void Begin(BlockManager& b, TalkManager& t) {
        frames = 0;
        StageData* stage = StageData::Instance();
        stage->mode = StageMode::StageBattle;
        stage->state = BattleState::Play;
        b.OnStart(0);
        b.RemoveAll();
        // The sandbox's own event, in place of the table's.
        auto row = [](const char* func, const char* arg, const char* ko, const char* en) {
            // The en text fills all the columns after ko.
            return STalkDBData{kEvent, func, arg, ko, en, en, en, en, en};
        };
        auto& db = TalkEventData::Instance()->db;
        // The MakeHero rows carry their second value, "9" or "6", in the ko column.
        db.push_back(row("MakeHero", "SheepFarmer", "9", ""));
        db.push_back(row("MakeHero", "SheepMilita", "6", ""));
        db.push_back(row("Info", "Cloud", "", "Your game is kept in the cloud: a new phone picks it up."));
        db.push_back(row("Point", "SpawnHero", "", ""));
        db.push_back(row("TouchHero", "SheepMilita", "", ""));
        db.push_back(row("IdleUI", "2", "", ""));
        db.push_back(row("Talk", "Joy", "", "That is all. Merge two heroes of a kind to raise them!"));
        // The rows must be in the table before the event is opened by its number.
        t.DoOpen(kEvent);
    }
};

void BuildScene() {
    BuildAppManager();
    // The camera is built before Camera::main() is read below.
    BuildBoardCamera();
    BlockManager* board = BuildBoard({{0, -1.0f, 0}, 0});
    board->mainCamera = engine::Camera::main();
    auto* sandbox = engine::GameObject::Create("TalkSandbox")->AddComponent<TalkSandbox>();
    sandbox->board = board;
    sandbox->talk = BuildTalkWindow(40);
}

}  // namespace

void RegisterTalkSandbox(engine::Engine& e) {
    e.RegisterScene(kTalkSandboxScene, [](engine::Scene) { BuildScene(); });
}
