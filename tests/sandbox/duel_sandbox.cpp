/*
 * Registers a scene that builds the practice duel and adds a script component, which plays a fixed
 * sequence with no input. The coroutine waits until the own board is in play, restocks both
 * boards, then casts from own cells at numbered mirror cells.
 */
#include "tests/sandbox/duel_sandbox.h"

#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "tests/support/duel/duel_scene.h"

namespace {

class DuelScript : public engine::Component {
  public:
    void Start() override { StartCoroutine(Run()); }

  private:
    engine::Routine Run() {
        // The pointer is fetched again at each check and tested before isPlay is read.
        co_await engine::WaitUntil([] {
            const BlockManager* board = testsupport::OwnBoard();
            return board && board->isPlay;
        });
        testsupport::ClearBoards();
        BlockManager* board = testsupport::OwnBoard();
        BlockEnemyManager* mirror = testsupport::Mirror();
        const struct {
            int index;
            const char* key;
        } own[] = {{0, "SheepFarmer"}, {5, "SheepMilita"},  {9, "WizardSheep"},
                   {10, "SheepPike"},  {12, "SheepKnight"}, {15, "WindDragon"}};
        for (const auto& p : own)
            testsupport::Place(p.index, p.key);
        const char* theirs[] = {"SheepFarmer", "SheepFootman", "FlyingSheep", "SheepMilita"};
        // i % 4 picks the key: cells 1, 5 and 9 get SheepFootman, 6 and 14 FlyingSheep, 11
        // SheepMilita.
        for (int i : {1, 5, 6, 9, 11, 14})
            mirror->AddNew(theirs[i % 4], i);
        co_await engine::WaitForSeconds(0.5);
        // Casters are read from their cells, so 9, 10 and 5 must stay stocked in the own table
        // above.
        board->Spell(board->Cell(9)->hero.get());  // fire, aimed at mirror cell 6
        board->SpellTarget(6);
        board->Spell(board->Cell(10)->hero.get());  // a lock on mirror cell 9
        board->SpellTarget(9);
        board->ReverseTouch();
        co_await engine::WaitForSeconds(1.2);
        board->Spell(board->Cell(5)->hero.get());  // the sword at mirror cell 5
    }
};

}  // namespace

void RegisterDuelSandbox(engine::Engine& e) {
    e.RegisterScene(kDuelSandboxScene, [](engine::Scene) {
        testsupport::BuildDuelScene(true);
        engine::GameObject::Create("DuelScript")->AddComponent<DuelScript>();
    });
}
