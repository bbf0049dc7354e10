// The scene "SpawnBattleScene": the lane under the field cameras (the wide view takes in both ends), the
// own merge board below with the SP gauge between, the room keeper and the unit pool's bridge, the duel
// object on the scene view 1 carrying the plain duel base (the start on the service's clock, the only
// writer of Play, and the EndBattle receiver) beside the lane controller, the HUD (both sides' health and
// stars) and the win and defeat panels.
#include "arena/arena_battle_scene.h"
#include "arena/battle_manager.h"
#include "arena/photon_manager.h"
#include "arena/photon_pool_manager.h"
#include "arena/spawn_battle_manager.h"
#include "board/block_manager.h"
#include "combat/battle_templates.h"
#include "combat/camera_manager.h"
#include "combat/sp_manager.h"
#include "engine/storage/settings.h"
#include "foundation/content.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"
#include "kits/network_view.h"
#include "modes/field_scene.h"
#include "modes/mode_widgets.h"
#include "modes/win_ui.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using mode_widgets::Caption;
using mode_widgets::Word;
using namespace ui_parts;

// Half the lane and a margin, over the field's 720 x 460 view.
constexpr float kLaneWideView = 6.4f;
// Shared by the HUD rows and the result panels. Both loops start from a fixed left offset (-40 and
// -150) and step by 40 and 150, so the three marks sit centred; another count needs new offsets
// too.
constexpr int kStarMarks = 3;

// Both flags start false and are reached through PerEngine, not through file-level variables.
struct EntryState {
    bool spawnLane = false;
    // Latches the entry made from the setting, so that it happens once.
    bool enteredFromSetting = false;
};

// The OK of a result panel leaves the room, which ends at the main menu.
class LaneResultButton : public engine::Component {
  public:
    // The message name must match the "Leave" string that BuildResultPanel gives its OK button,
    // since the two are tied together by that text alone.
    LaneResultButton() { RegisterMessage("Leave", &LaneResultButton::Leave); }
    void Leave() {
        // With no duel object there is no room to leave through, so the main menu is loaded
        // directly.
        if (BattleManager* duel = BattleManager::instance())
            duel->LeaveRoom();
        else
            GameManager::LoadScene("MainMenuScene");
    }
};

// Builds one side's half of the HUD and hands its widgets to the lane. The own side is centred at
// x -200 and the opponent at 200; with bars 260 wide they span -330 to -70 and 70 to 330, inside
// the 720 wide box. Call it once a side: the stars are appended, so a second call would leave six
// in the list.
void BuildSideHud(GameObject* hud, SpawnBattleManager& lane, bool own) {
    const float x = own ? -200.0f : 200.0f;
    Caption(hud, own ? "BlueLabel" : "RedLabel", {x, 30}, {260, 28}, Word(own ? "You" : "Opponent"), 22);
    engine::Image* bar = field_scene::Bar(hud, own ? "BlueHealth" : "RedHealth", {x, -4}, {260, 28},
                                          own ? "bar_player" : "bar_enemy");
    engine::Text* text = Caption(hud, own ? "BlueHealthText" : "RedHealthText", {x, -4}, {260, 28}, "", 20);
    auto& stars = own ? lane.playerStars : lane.enemyStars;
    // For the own side the marks land at x -240, -200 and -160, and index 0 is the leftmost.
    for (int i = 0; i < kStarMarks; ++i) {
        const float sx = x - 40.0f + 40.0f * static_cast<float>(i);
        stars.emplace_back(field_scene::Star(hud,
                                             ((own ? "BlueStar" : "RedStar") + std::to_string(i)).c_str(),
                                             {sx, -40}, 32)
                               ->gameObject());
    }
    (own ? lane.blueHealthSlider : lane.redHealthSlider) = bar;
    (own ? lane.blueHealthText : lane.redHealthText) = text;
}

// Builds a win or defeat panel, hidden, and returns its WinUI for the lane to keep. The leave
// object must carry a component that answers "Leave", as the OK button sends that message to it.
WinUI* BuildResultPanel(const char* name, bool isWin, GameObject* leave) {
    GameObject* canvas = Canvas(std::string(name) + "Canvas", field_scene::kResultOrder);
    GameObject* window = Cover(name, canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.72f};
    auto* ui = window->AddComponent<WinUI>();
    GameObject* panel = Box("Panel", window, {0, 40}, {600, 640});
    Picture(panel, isWin ? "popup_win" : "popup_defeat", true);
    Caption(panel, "Title", {0, 250}, {500, 70}, Word(isWin ? "Victory" : "Defeat"), 52)->color =
        isWin ? engine::Color{1.0f, 0.86f, 0.35f, 1} : engine::Color{1.0f, 0.55f, 0.56f, 1};
    // Each place gets an empty star and a full one at the same spot and size. Only the full ones
    // go into ui->stars, so the empty ones are not reached through that list.
    for (int i = 0; i < kStarMarks; ++i) {
        const float x = -150.0f + 150.0f * static_cast<float>(i);
        Picture(Box("Empty" + std::to_string(i), panel, {x, 120}, {110, 110}), "icon_star_empty");
        ui->stars.emplace_back(field_scene::Star(panel, ("Star" + std::to_string(i)).c_str(), {x, 120}, 110));
    }
    Caption(panel, "RewardLabel", {0, 20}, {400, 36}, Word("Soul Stone"), 24);
    GameObject* total = Box("Total", panel, {0, -40}, {300, 60});
    Picture(Box("Icon", total, {-90, 0}, {48, 48}), "icon_soulstone");
    ui->totalCubeText = Caption(total, "Amount", {20, 0}, {180, 60}, "0", 40, engine::TextAlign::MiddleLeft);
    Button("OKButton", panel, {0, -200}, {260, 90}, "button_orange", leave, "Leave", Word("OK"), 34);
    // Only the window is switched off; its canvas stays active, so activating the window is enough
    // to show the panel.
    window->SetActive(false);
    return ui;
}

}  // namespace

// Returns the flag itself by reference, so a caller can clear it as well as read it.
bool& SpawnLaneEntry() {
    return PerEngine<EntryState>().spawnLane;
}

void EnterSpawnLane() {
    // Set before the load is asked for, so the flag is already true whenever the room scene gets
    // to read it.
    SpawnLaneEntry() = true;
    GameManager::LoadScene("RoomScene");
}

// Jumps into the lane from the main menu when the setting asks for it. Any other scene name is
// ignored, and a missing setting counts as false.
void EnterSpawnLaneFromSetting(std::string_view sceneName) {
    EntryState& entry = PerEngine<EntryState>();
    if (sceneName != "MainMenuScene" || entry.enteredFromSetting) return;
    if (!engine::Settings::Get().GetBool("spawnLaneTestEntry", false)) return;
    // Leaving a result panel can lead back to the main menu; without this latch that return would
    // start the lane again. It is set only after the setting was found on, so a setting that is
    // off does not use up the one entry.
    entry.enteredFromSetting = true;
    EnterSpawnLane();
}

SpawnBattleManager* BuildSpawnBattle() {
    CameraManager* cameras = nullptr;
    engine::VirtualCamera* follow = nullptr;
    field_scene::BuildFieldCameras(cameras, follow);
    // Giving the size and both its limits one value leaves the wide view no zoom range.
    if (engine::VirtualCamera* wide = cameras->cameras[static_cast<size_t>(CameraFocus::Wide)].get())
        wide->orthographicSize = wide->minOrthographicSize = wide->maxOrthographicSize = kLaneWideView;
    engine::Camera* boardCamera = field_scene::BuildBoardCamera();
    cameras->blockCamera = boardCamera;

    GameObject* keeper = GameObject::Create("PhotonManager");
    keeper->AddComponent<PhotonManager>();
    keeper->AddComponent<PhotonPoolManager>();

    // Before the board, so that a tap reaches the lane's gate first (as in the field modes).
    GameObject* duelObject = GameObject::Create("BattleManager");
    duelObject->AddComponent<kits::NetworkView>()->SetViewID(kArenaDuelViewId);
    auto* duel = duelObject->AddComponent<BattleManager>();
    duel->takesBoardSends = false;
    auto* lane = duelObject->AddComponent<SpawnBattleManager>();
    lane->blockCamera = boardCamera;
    lane->virtualCamera = follow;
    lane->cameraManager = cameras;
    // The duel base and the lane controller each keep their own pointer to the board, so both must
    // be set once it exists.
    BlockManager* board = field_scene::BuildFieldBoard(boardCamera);
    duel->blockManager = board;
    lane->blockManager = board;
    // Without stage data the lane is still built, but no stage background is chosen. The pointer
    // is handed over before the swap is called.
    if (StageData* stage = StageData::Instance()) {
        lane->stageData = stage;
        lane->SwapStageBG(stage->stages, kSpawnLaneStage);
    }

    GameObject* canvas = Canvas("SpawnBattleCanvas", 0);
    field_scene::BuildBand(canvas, "GaugeBand");
    BuildSPGauge(canvas, field_scene::BandCentre(), 11);
    GameObject* hud = Box("BattleScreen", canvas, {0, 575}, {720, 130});
    Picture(hud, "panel_hud");
    BuildSideHud(hud, *lane, true);
    BuildSideHud(hud, *lane, false);
    // One receiver serves the OK buttons of both panels, so it has to exist before either is
    // built.
    GameObject* leave = GameObject::Create("ResultButtons");
    leave->AddComponent<LaneResultButton>();
    lane->winUI = BuildResultPanel("WinUI", true, leave);
    lane->defeatUI = BuildResultPanel("DefeatUI", false, leave);
    return lane;
}

namespace {

// Exact match on the tag; an empty pool gives false.
bool Pooled(const std::vector<PoolRecord>& pool, std::string_view tag) {
    for (const PoolRecord& record : pool)
        if (record.tag == tag) return true;
    return false;
}

}  // namespace

// Returns an empty string when the rows hold together, otherwise the first fault found: the four
// heroes in the order listed, then the stage.
std::string CheckSpawnLaneRows(const HerosData& heroes, const PoolTable& pools,
                               const std::vector<StageTemplate>& stages) {
    for (const char* key : {"Castle", "Tower", "Heal", "Meteor"}) {
        const SHeroDB* row = heroes.FindByKey(key);
        if (!row) return std::string("heroes.json has no row \"") + key + "\"";
        if (row->Category == "Skill") {
            // A skill with no Bulletname passes, as it has nothing to look up. Skills never reach
            // the unit pool test below.
            if (!row->Bulletname.empty() && !Pooled(pools.records.effectPool, row->Bulletname))
                return std::string("the skill \"") + key + "\" shoots '" + row->Bulletname +
                       "', which pools.json's effect pool has not";
            continue;
        }
        // Every unit template carries a network view; the pool must hold the row's battle template.
        if (!Pooled(pools.records.unitPool, "Battle" + row->Prefab))
            return std::string("the row \"") + key + "\" is sent as 'Battle" + row->Prefab +
                   "', which pools.json's unit pool has not";
    }
    // One stage of the right name is enough; an empty list ends in the error below.
    for (const StageTemplate& stage : stages)
        if (stage.name == kSpawnLaneStage) return {};
    return std::string("stage_data.json has no stage \"") + kSpawnLaneStage + "\"";
}

void CheckSpawnLaneContent(engine::Engine& e) {
    const HerosData* heroes = e.data().FindFirst<HerosData>();
    const StageData* stages = e.data().FindFirst<StageData>();
    const PoolTable* pools = e.data().FindFirst<PoolTable>();
    // The check needs all three tables and is skipped, without an error, if one of them is not
    // loaded.
    if (!heroes || !stages || !pools) return;
    const std::string wrong = CheckSpawnLaneRows(*heroes, *pools, stages->stages);
    if (!wrong.empty()) ThrowContentError("the spawn lane's content", wrong);
}

void BuildSpawnBattleScene() {
    // The returned lane controller is not needed here; it is for callers that go on working with
    // the lane.
    BuildSpawnBattle();
}
