/*
 * Builds a playable merge board in one scene and shows its inner counters, so that moves, undo,
 * boxes, enemy tiles and skills can be tried by hand. The scene builder creates the board, the
 * labels and the skill buttons and hands the board and labels to one component. That component
 * waits until both object pools are loaded, sets up the player, squad and stage once, and only
 * then starts the board. From then on each frame refills points and SP, passes keys to the board
 * and turns taps into a line of text. The labels are rewritten from the board's state, which stays
 * the only source of what they show.
 */
#include "tests/sandbox/board_sandbox.h"

#include <algorithm>
#include <string>

#include "board/block_manager.h"
#include "board/board.h"
#include "board/skill_button.h"
#include "board/tile_value.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "foundation/app_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "screens/screen_entries.h"

namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Vector2;

constexpr int kStageSquad = 1;
constexpr int kPoints = 4;       // the points the marks use, as a stage battle's SP would
constexpr float kSandboxSP = 6;  // kept full, so that the SP-priced buttons can always be tried
constexpr int kSkillItems = 3;   // of each item-priced skill, given once to a fresh player

// The lock is taken off before the kind is tested and the number printed, and then looked up again
// on the raw value for the suffix. A locked tile thus reads like the same tile unlocked, with the
// word locked after it.
std::string TileName(int value) {
    const int v = tile::Unlocked(value);
    const char* kind = tile::IsBox(v) ? "box " : tile::IsEnemy(v) ? "enemy " : "tile ";
    return kind + std::to_string(v) + (tile::IsLocked(value) ? ", locked" : "");
}

class BoardSandbox : public engine::Component {
  public:
    engine::Ref<BlockManager> board;
    engine::Ref<engine::Text> score, counters, counts, event, armed, hint;
    bool started = false;
    // Holds a position that counts only while pressed is true.
    Vector2 pressedAt;
    bool pressed = false;

    void Update() override {
        BlockManager* b = board.get();
        if (!b) return;
        if (!started) {
            const ObjectPooler* units = ObjectPooler::Instance();
            const ObjectFastPooler* effects = ObjectFastPooler::Instance();
            // Tried again each frame until both pools exist and have finished loading. Until then
            // the score label keeps its text about filling the pools.
            if (!units || !effects || !units->isLoadComplete || !effects->isLoadComplete) return;
            Begin(*b);
        }
        // Written each frame before any input is handled, so whatever a skill spends is back by
        // the next frame.
        b->soulPoint = kPoints;
        PlayerData::Instance()->SetSP(kSandboxSP);
        // Keys need a board in play, while taps are looked at in any state once the board has
        // begun.
        if (b->isPlay) Keys(*b);
        Taps(*b);
    }

    void LateUpdate() override {
        const BlockManager* b = board.get();
        if (!b || !started) return;
        if (engine::Text* t = score.get()) t->text = "Score " + std::to_string(b->data.score);
        if (engine::Text* t = counters.get())
            t->text = "Moves " + std::to_string(b->data.moveCount) + "    Highest " +
                      std::to_string(b->highValue) + "    Combo " + std::to_string(b->mergeCombo);
        if (engine::Text* t = counts.get())
            t->text = "Figures " + std::to_string(b->GetHeroActiveCount()) + "    Blank " +
                      std::to_string(b->GetBlankCount()) + "    Undo " + std::to_string(b->GetBackUpCount()) +
                      "    Points " + std::to_string(b->soulPoint);
        // While the flag stands, this line is written again each frame and covers whatever Say put
        // there; it stays until the next Say after an undo.
        if (b->isNoMoreMove)
            if (engine::Text* t = event.get()) t->text = "No more moves: U or the Undo button takes one back";
        if (engine::Text* t = armed.get()) t->text = Armed(*b);
    }

  private:
    // Runs once, because started is set first. The saved player is loaded before the squad and
    // skill records are filled in, and the board starts last, when mode, squad and records are in
    // place. A skill that already has a record keeps its count; a missing one gets 3 if its cost
    // type is Inven and 0 otherwise.
    void Begin(BlockManager& b) {
        started = true;
        PlayerData* player = PlayerData::Instance();
        player->Load();
        StageData* stage = StageData::Instance();
        stage->mode = StageMode::StageBattle;
        stage->state = BattleState::Play;
        UseDefaultEnemyList();
        // The stage squad behind the "Soul" figure; a tier without a hero takes an owned one when it first
        // shows up on the board.
        HerosData::Instance()->SetHeroSlotFromPlayerDec(kStageSquad);
        // The same value that Update sets as SP, so the gauge is full each frame.
        player->maxSP = kSandboxSP;
        // A button shows once the player has a record of its skill.
        for (const SkillButtonSettings::Entry& button : SkillButtonSettings::Get().buttons)
            if (!InvenData::Find(button.skillName))
                InvenData::Add(button.skillName, button.costType == "Inven" ? kSkillItems : 0);
        b.OnStart(0);
        Say("The board begins: drag or use the arrow keys");
    }

    void Keys(BlockManager& b) {
        struct Arrow {
            KeyCode key;
            Vector2 gesture;
        } arrows[] = {{KeyCode::UpArrow, Vector2::up()},
                      {KeyCode::DownArrow, Vector2::down()},
                      {KeyCode::LeftArrow, Vector2::left()},
                      {KeyCode::RightArrow, Vector2::right()}};
        // Only leaves the direction in the board's gesture field. With two arrows pressed in one
        // frame the later row wins: up and right together give right.
        for (const Arrow& a : arrows)
            if (engine::Input::GetKeyDown(a.key)) b.gesture = a.gesture;
        if (engine::Input::GetKeyDown(KeyCode::U)) {
            // Read before the undo, which may use up the last stored move and would then make a
            // successful undo look like an empty one.
            const bool any = b.GetBackUpCount() > 0;
            b.UnDoBlock();
            Say(any ? "One move taken back" : "Nothing to take back");
        }
        if (engine::Input::GetKeyDown(KeyCode::B)) {
            b.AddBox(0, 0);
            Say("A box is on its way");
        }
        if (engine::Input::GetKeyDown(KeyCode::E)) {
            // At least 1, so the range to draw from is not empty when the enemy list has no
            // entries.
            const int listed = std::max(1, StageData::Instance()->enemyListSize);
            b.AddEnemy(tile::kEnemyFirst + engine::Random::Cosmetic().Range(0, listed));
            Say("An enemy tile is on its way");
        }
    }

    // A tap, as a mode controller sees one: the board keeps what it used (a box or an enemy tile); a hero
    // the board leaves to the controller is named here.
    void Taps(BlockManager& b) {
        // Looked at before the mouse, since the board has already settled which figure was
        // touched. Clearing touchHero makes the tap count once, and clearing pressed keeps its
        // release from being named a second time below.
        if (HeroControll* used = b.touchHero.get()) {
            Say("Tapped " + used->key + " (" + TileName(used->blockValue) + ", level " +
                std::to_string(used->level) + ")");
            b.touchHero = nullptr;
            pressed = false;
            return;
        }
        if (engine::Input::GetMouseButtonDown(0)) {
            pressed = true;
            pressedAt = engine::Input::mousePosition().xy();
        }
        // A release counts only after a press recorded here; one whose press was used up above is
        // ignored.
        if (!engine::Input::GetMouseButtonUp(0) || !pressed) return;
        pressed = false;
        const Vector2 at = engine::Input::mousePosition().xy();
        // 20 or more is a drag and belongs to the board's swipe. From (100, 100) to (112, 115) is
        // about 19.2, a tap; to (112, 116) is exactly 20, a drag.
        if (Vector2::Distance(at, pressedAt) >= 20) return;
        const GameObject* hit = b.CastRay(at);
        const BlockControll* cell = hit ? hit->GetComponent<BlockControll>() : nullptr;
        // The ray may hit a cell or a figure. A cell leads to the figure on it, which may be none,
        // and a figure leads back to its cell in the next step.
        const HeroControll* figure = cell  ? cell->hero.get()
                                     : hit ? hit->GetComponent<HeroControll>()
                                           : nullptr;
        if (!cell && figure) cell = b.GetBlock(figure);
        // A hit that belongs to no cell of the board gives no text at all.
        if (!cell || b.GetBlockIndex(cell) < 0) return;
        const std::string where = "cell " + std::to_string(b.GetBlockIndex(cell));
        // A figure whose value is kBoxFirst or above gets no line here.
        if (!figure) {
            Say("Tapped the empty " + where);
        } else if (figure->blockValue < tile::kBoxFirst) {
            Say("Tapped " + figure->key + " (" + TileName(figure->blockValue) + ") on " + where);
        }
    }

    // The flags are tested in order and the first one set names the skill. The random raise needs
    // no target, so it goes without the hint to tap; with no flag set the empty text clears the
    // label.
    static std::string Armed(const BlockManager& b) {
        const char* skill = b.isRemove    ? "remove"
                            : b.isLink    ? "link"
                            : b.isCapture ? "capture"
                            : b.isLevelUp ? "tier up"
                            : b.isClone   ? "clone"
                            : b.isPause   ? "the random raise runs"
                                          : nullptr;
        if (!skill) return "";
        return std::string("Armed: ") + skill + (b.isPause ? "" : " (tap a tile)");
    }

    void Say(const std::string& line) {
        if (engine::Text* t = event.get()) t->text = line;
    }
};

engine::Text* Label(GameObject* canvas, const char* name, float y, int size, const char* text,
                    engine::Color color = engine::Color::white()) {
    GameObject* go = engine::CreateUIObject(name, canvas, {0, y}, {700, 56});
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = engine::TextAlign::MiddleCenter;
    // Labels take no part in UI hit tests, so one lying over the board does not catch a tap meant
    // for a tile.
    t->raycastTarget = false;
    return t;
}

// The component starts with empty references and is wired here, board first. The skill buttons get
// the same board, and they are built before Begin adds the missing skill records, so some show up
// only once the game has started.
void BuildScene() {
    BuildAppManager();
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = 6.0f;
    camera->backgroundColor = {0.16f, 0.2f, 0.27f, 1};

    BlockManager* board = BuildBoard({{0, -1.0f, 0}, 0});

    GameObject* canvas = engine::CreateCanvas("SandboxCanvas", 10);
    Label(canvas, "Title", 575, 40, "Board sandbox");
    auto* sandbox = GameObject::Create("BoardSandbox")->AddComponent<BoardSandbox>();
    sandbox->board = board;
    sandbox->score = Label(canvas, "Score", 505, 46, "Filling the pools...", {1.0f, 0.86f, 0.45f, 1});
    sandbox->counters = Label(canvas, "Counters", 450, 24, "");
    sandbox->counts = Label(canvas, "Counts", 416, 24, "");
    sandbox->event = Label(canvas, "Event", 366, 24, "", {0.75f, 0.88f, 1.0f, 1});
    sandbox->armed = Label(canvas, "Armed", 330, 22, "", {1.0f, 0.86f, 0.45f, 1});
    sandbox->hint = Label(canvas, "Hint", -610, 20,
                          "Drag or arrow keys: swipe   Tap: a tile   U: undo   B: box   E: enemy",
                          {0.7f, 0.7f, 0.75f, 1});
    GameObject* skills = engine::CreateUIObject("SkillButtons", canvas, {0, -540}, {720, 90});
    BuildSkillButtons(board, skills, ShopManager::Instance());
}

}  // namespace

void RegisterBoardSandbox(engine::Engine& e) {
    // Everything is created in code, so the scene passed in is not used.
    e.RegisterScene(kBoardSandboxScene, [](engine::Scene) { BuildScene(); });
}
