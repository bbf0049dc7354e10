/*
 * Plays scripted events from a table of steps: speech, pictures, a pointing hand, rewards, board
 * set-up and scene changes. LoadTalkEventData checks the table and stores it with the engine;
 * DoEvent, DoSelect and DoChallenge then copy one event's rows into the step list, which the
 * PlayEvent coroutine walks. Button messages do not advance the list themselves: DoNext raises
 * isPressOK, and the coroutine waiting on it goes on. The isPlay flag keeps a second event out,
 * and the list of completed keys, saved as text, keeps checked events from playing again.
 */
#include "screens/talk_manager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "board/skill_button.h"
#include "engine/core/input.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/storage/preferences.h"
#include "engine/ui/ui_canvas.h"
#include "foundation/content.h"
#include "foundation/extension_methods.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/json_helper.h"
#include "foundation/level_data.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/unreadable_value.h"
#include "foundation/whole_number.h"
#include "screens/hero_info.h"
#include "screens/heros_list.h"
#include "screens/main_menu.h"
#include "screens/skill_info.h"

namespace {

using ref_widgets::SetText;
using ref_widgets::Show;

// Held through PerEngine and not in the manager, so a new manager finds the value its predecessor
// left; Awake clears it for that reason.
struct TalkState {
    bool isPlay = false;
};

constexpr const char* kStatsKey = "TalkStats";
constexpr const char* kTutorialReward = "튜토리얼 보상";

// Reads leading digits and ignores what follows: "12x" gives 12. Empty text, text without a
// leading number and a number too large for int all give 0, with no error, so the numbers in the
// table are checked strictly at load.
int ParseNumber(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void PlayCard() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayCard();
}

void PlayButton() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButton();
}

}  // namespace

// ---------------------------------------------------------------- table

TalkEventData::TalkEventData(TalkDB table) : nativeDB(std::move(table)) {
    // Copies from the member, since `table` was moved from in the initializer. File order is kept,
    // and it is the order in which an event's steps play.
    for (const TalkDBData& r : nativeDB.dataArray)
        db.push_back({r.key, r.func, r.arg, r.ko, r.en, r.es, r.pt, r.it, r.fr});
}

// A key repeats over the steps of its event, so this gives the event's first row. The pointer
// leads into `db` and holds as long as that vector is unchanged.
const STalkDBData* TalkEventData::FindByKey(int key) const {
    for (const STalkDBData& row : db)
        if (row.Key == key) return &row;
    return nullptr;
}

// These must equal the object names of the info pictures, because ShowPictures compares them as
// text. The span views static storage, so callers may keep it.
std::span<const char* const> TalkPictureNames() {
    static constexpr const char* kNames[] = {"Undo",   "Remove", "Link",    "Clone", "Attribute", "Spell",
                                             "Cloud",  "Squad",  "Restart", "Clear", "Boss",      "NoMove",
                                             "Farmer", "Quest",  "Shop",    "Heroes"};
    return kNames;
}

namespace {

bool Contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What is wrong with a step the player would read, or empty.
std::string StepProblem(engine::Engine& e, const TalkDBData& row) {
    // Kept in step with the branches of PlayEvent: a word added there but not here is refused at
    // load, and one added here but not there would pass and merely use up a frame.
    static constexpr std::string_view kWords[] = {
        "SoulStone", "Gold",       "Talk",      "Info",       "Select",   "Challenge",     "Point",
        "HeroInfo",  "Complete",   "Reset",     "MainMenu",   "ClearAll", "RemoveDataAll", "DownloadPage",
        "Quit",      "IdleUI",     "TowerUI",   "ArenaUI",    "Wait",     "CloudSave",     "MakeHero",
        "MakeEnemy", "ClearHeros", "TouchHero", "TouchEnemy", "LoadScene"};
    // A name here needs a matching branch in PlayPoint, which also fires it as an animator
    // trigger.
    static constexpr std::string_view kPoints[] = {
        "MenuHome",    "MenuRestart",     "MenuReturn",        "MenuQuestList",     "SpawnHero",
        "HomeCardDec", "HomeHeroUpgrade", "HomeHeroUpgradeOK", "HomeHeroAttribute", "HomeHeroCard",
        "HomeHeros",   "MenuShop",        "MenuHeros",         "MenuQuest",         "MenuLevelUp",
        "TowerTierUp", "TowerTowerUp"};
    const std::string& f = row.func;
    const std::string& arg = row.arg;
    // A row without a step word is allowed; PlayEvent steps over it.
    if (f.empty()) return {};
    if (!Contains(kWords, f)) return "has an unknown step \"" + f + "\"";
    // Both bounds are inclusive. For "Wait" with "0" the low bound 1 fails, and the message says:
    // "Wait" reads "0", not a whole number from 1 up.
    auto number = [&](std::string_view text, int low, int high) -> std::string {
        const std::optional<int> n = WholeNumber(text);
        if (!n || *n < low || *n > high)
            return "\"" + f + "\" reads \"" + std::string(text) + "\", not a whole number from " +
                   std::to_string(low) + (high == INT_MAX ? " up" : " to " + std::to_string(high));
        return {};
    };
    if (f == "SoulStone" || f == "Gold" || f == "Wait") return number(arg, 1, INT_MAX);
    if (f == "IdleUI") return number(arg, 0, kTalkIdlePages - 1);
    if (f == "TowerUI") return number(arg, 0, kTalkTowerPages - 1);
    if (f == "ArenaUI") return number(arg, 0, kTalkArenaPages - 1);
    if (f == "Point" && !Contains(kPoints, arg)) return "points at an unknown \"" + arg + "\"";
    if (f == "LoadScene" && !e.HasScene(arg)) return "loads an unknown scene \"" + arg + "\"";
    if (f == "HeroInfo") {
        bool known = false;
        // The name has to match a member exactly, as PlayEvent would quietly show Remove for one
        // it cannot convert.
        for (const auto& m : EnumTraits<Skill>::Members())
            known = known || m.name == arg;
        if (!known) return "shows an unknown spell \"" + arg + "\"";
    }
    // An empty argument is allowed and means no picture.
    if ((f == "Info" || f == "Select") && !arg.empty()) {
        const auto pictures = TalkPictureNames();
        if (std::find(pictures.begin(), pictures.end(), arg) == pictures.end())
            return "shows an unknown picture \"" + arg + "\"";
    }
    if (f == "MakeHero" || f == "MakeEnemy" || f == "TouchHero" || f == "TouchEnemy") {
        const HerosData* heroes = HerosData::Instance();
        if (!heroes || !heroes->FindByKey(arg)) return "names a hero \"" + arg + "\" heroes.json lacks";
    }
    // For these two steps the Korean text column carries the board cell. Left empty, it makes
    // PlayEvent pass -1 in place of a cell.
    if ((f == "MakeHero" || f == "MakeEnemy") && !row.ko.empty()) return number(row.ko, 0, kBoardCells - 1);
    return {};
}

// Events whose raisers play them again and again, so that a reward in them would pay each time.
constexpr int kRaisedWithoutCheck[] = {19, 21, 23, 24, 25, 26, 31, 34, 35, 38, 39, 40};

// Stops at the first bad row. Completion is followed by key, so rows of different events may be
// mixed: "Complete" then "Gold" of one event passes, while "Gold" first throws, because closing
// the event between the two would let it pay again.
void CheckTalkSteps(engine::Engine& e, std::string_view file, const TalkDB& table) {
    std::vector<int> completed;  // keys whose "Complete" step came
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        const TalkDBData& row = table.dataArray[i];
        const std::string at = "row " + std::to_string(i) + " (event " + std::to_string(row.key) + ") ";
        if (std::string problem = StepProblem(e, row); !problem.empty())
            ThrowContentError(file, at + problem);
        if (row.func == "Complete") completed.push_back(row.key);
        if (row.func != "Gold" && row.func != "SoulStone") continue;
        // For these keys a "Complete" step is no protection: their raisers skip the completed
        // check, so a payment would repeat even after the mark.
        if (std::find(std::begin(kRaisedWithoutCheck), std::end(kRaisedWithoutCheck), row.key) !=
            std::end(kRaisedWithoutCheck))
            ThrowContentError(file, at + "pays in an event raised again and again");
        if (std::find(completed.begin(), completed.end(), row.key) == completed.end())
            ThrowContentError(file, at + "pays before the event's \"Complete\" step");
    }
}

}  // namespace

// Parses, fills in and checks the whole table before Emplace, so a file that is refused never
// becomes the engine's table. Errors carry the row index, counted from 0.
void LoadTalkEventData(engine::Engine& e) {
    constexpr std::string_view kFile = "talk.json";
    const engine::OrderedJson json = ReadContentJson(kFile);
    TalkDB table;
    if (engine::Status read = engine::FromJsonValue(json, table); !read)
        ThrowContentError(kFile, read.message());
    // The raw rows are read beside the parsed ones, index for index, because a parsed row cannot
    // tell a column left out from one left empty.
    const auto& rows = json["dataArray"];
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        TalkDBData& row = table.dataArray[i];
        const std::string at = "row " + std::to_string(i);
        if (!rows[i].contains("key")) ThrowContentError(kFile, at + " has no \"key\"");
        // Text columns may be left out; a misspelt one would silently show English.
        for (const auto& column : rows[i].items()) {
            const std::string& name = column.key();
            const bool known =
                std::apply([&](const auto&... f) { return ((name == f.name) || ...); }, TalkDBData::Fields());
            if (!known) ThrowContentError(kFile, at + " has an unknown column \"" + name + "\"");
        }
        // A column left out takes the English text, while one present but empty stays empty: with
        // en "Hi" and no "fr", French shows "Hi"; with "fr" set to "", it shows nothing. This has
        // to come before the step check, which reads the Korean column as a cell number for some
        // steps.
        for (auto [name, column] :
             {std::pair{"ko", &row.ko}, {"es", &row.es}, {"pt", &row.pt}, {"it", &row.it}, {"fr", &row.fr}})
            if (!rows[i].contains(name)) *column = row.en;
    }
    CheckTalkSteps(e, kFile, table);
    e.data().Emplace<TalkEventData>(std::move(table));
    // The events already played go with a cloud restore, so a new device does not play them again.
    PlayerData::CarryInSaveFile(kStatsKey, PlayerData::SaveKind::String);
}

// ---------------------------------------------------------------- manager

bool& TalkManager::isPlay() {
    return PerEngine<TalkState>().isPlay;
}

// Callers reach these methods by string, as the back key does with "DoClose", so renaming a method
// must leave its string in place or change the callers too.
TalkManager::TalkManager() {
    RegisterMessage("DoNext", &TalkManager::DoNext);
    RegisterMessage("DoClose", &TalkManager::DoClose);
    RegisterMessage("DoOK", &TalkManager::DoOK);
    RegisterMessage("DoNO", &TalkManager::DoNO);
    RegisterMessage("DoPoint", &TalkManager::DoPoint);
    RegisterMessage("DoComplete", &TalkManager::DoComplete);
    RegisterMessage("DoPlay", &TalkManager::DoPlay);
    RegisterMessage("TouchHero", &TalkManager::TouchHero);
}

// Puts the window in its resting state: hidden, flag down, animator off. PlayEvent switches the
// animator on and DoClose switches it off again.
void TalkManager::Awake() {
    if (!eventData) eventData = TalkEventData::Instance();
    Show(talkUI, false);
    Show(idleUI, false);
    isPlay() = false;
    if (engine::Animator* a = anim.get()) a->SetEnabled(false);
    if (engine::SkeletonAnimation* figure = skeletonGraphic.get()) figure->Initialize();
    Load();
    Show(testPlayButton, false);
}

// The back key closes the event without marking it. Closed before its "Complete" step, it plays
// again at the next checked DoEvent.
void TalkManager::Update() {
    if (engine::GameObject* window = talkUI.get(); window && window->activeInHierarchy())
        GameManager::UpdateBackKey(gameObject(), "DoClose");
}

// Without setting data the English text is used. The result refers into `step`, so it must not
// outlive it; PlayEvent takes a copy.
const std::string& TalkManager::TextOf(const STalkDBData& step) {
    const SettingData* setting = SettingData::Instance();
    switch (setting ? setting->GetLanguage() : engine::SystemLanguage::English) {
        case engine::SystemLanguage::French:
            return step.Fr;
        case engine::SystemLanguage::Korean:
            return step.Ko;
        case engine::SystemLanguage::Portuguese:
            return step.Pt;
        case engine::SystemLanguage::Spanish:
            return step.Es;
        default:
            return step.En;
    }
}

// ---- hooks

bool TalkManager::StartPlayer() {
    // An event waiting in "Wait" gives way: two events never share the step list.
    if (routine_) StopCoroutine(routine_);
    routine_ = {};
    // A touch step cut short leaves its flag up, and a touch during the new event would then act
    // on the old hero.
    isTouchBlock = isTouchEnemyBlock = false;
    // Raised before the coroutine starts, because a short event can run to DoClose inside
    // StartCoroutine; raised afterwards, the flag would stay up with nothing playing.
    isPlay() = true;
    routine_ = StartCoroutine(PlayEvent());
    // Started, even when it ran to its end at once.
    return true;
}

// False means that another event is playing and the caller may try again later. True covers a
// started event and also the cases with nothing to play: already completed, no window, or no rows
// for the key. `isNoCheck` skips the completed test alone.
bool TalkManager::DoEvent(int key, bool isNoCheck) {
    if (isPlay()) return false;
    if (!isNoCheck && IsCompleted(key)) return true;
    if (!HasWindow() || !LoadByKey(key)) return true;
    // Drops the receiver of an earlier DoSelect or DoChallenge, which would otherwise get its
    // message at this event's first press.
    okObject = nullptr;
    return StartPlayer();
}

// Plays regardless of completion and returns true just when the event started. The receiver is
// replaced after the rows are found, so a refusal leaves it untouched. DoNext sends it
// `eventName`.
bool TalkManager::DoSelect(int key, engine::GameObject* obj, std::string_view eventName) {
    if (isPlay() || !HasWindow() || !LoadByKey(key)) return false;
    okObject = obj;
    okEventName = std::string(eventName);
    return StartPlayer();
}

// Works like DoSelect with a key picked by the sender: 39 for a friend, 40 for anyone else. The
// sender's name is kept for the "Challenge" step, which shows it beside the text.
bool TalkManager::DoChallenge(std::string_view sender, engine::GameObject* obj, std::string_view eventName) {
    if (isPlay()) return false;
    const int key = GameHooks::Get().isFriend(sender) ? 39 : 40;
    if (!HasWindow() || !LoadByKey(key)) return false;
    fromName = std::string(sender);
    okObject = obj;
    okEventName = std::string(eventName);
    return StartPlayer();
}

bool TalkManager::IsCompleted(int key) const {
    return std::find(completedEvents.begin(), completedEvents.end(), key) != completedEvents.end();
}

// Changes memory alone; the mark lasts beyond this run once Save has written it. A key is never
// added twice.
void TalkManager::SetCompleted(int key) {
    if (!IsCompleted(key)) completedEvents.push_back(key);
}

void TalkManager::Talk(std::string_view talk) {
    PlayCard();
    SetText(talkText, talk);
    if (engine::Animator* a = anim.get()) a->SetTrigger("Talk");
}

void TalkManager::Info(std::string_view talk) {
    for (const auto& picture : infoImages)
        Show(picture, false);
    PlayCard();
    if (engine::Animator* a = anim.get()) a->SetTrigger("Info");
    SetText(infoText, talk);
    Show(okButton, true);
    Show(selectButton, false);
}

// Unlike Info, it plays no card sound and leaves the pictures as they are; PlayEvent sets them
// through ShowPictures right after.
void TalkManager::Select(std::string_view talk) {
    if (engine::Animator* a = anim.get()) a->SetTrigger("Select");
    SetText(infoText, talk);
    Show(okButton, false);
    Show(selectButton, true);
}

// Shows the pictures whose object name equals `name` and hides the others, so an empty name clears
// them.
void TalkManager::ShowPictures(std::string_view name) {
    for (const auto& picture : infoImages)
        if (engine::GameObject* p = picture.get()) p->SetActive(p->name() == name);
}

// Shared by the back key, DoComplete and the normal end of PlayEvent. It neither marks nor saves
// anything; callers that need that do it themselves.
void TalkManager::DoClose() {
    if (routine_) StopCoroutine(routine_);
    routine_ = {};
    PlayButton();
    Show(talkUI, false);
    if (engine::Animator* a = anim.get()) a->SetEnabled(false);
    isPlay() = false;
}

// The flag is raised before the message goes out: if the receiver closes this event and starts
// another, raising it afterwards would skip the new event's first wait.
void TalkManager::DoNext() {
    PlayButton();
    isPressOK = true;
    // At most once per start: the receiver may close the event or leave the scene.
    engine::Ref<engine::GameObject> receiver = okObject;
    okObject = nullptr;
    if (engine::GameObject* target = receiver.get(); target && !target->IsDestroying())
        target->SendMessage(okEventName);
}

// Ends the event early. Of the steps still ahead just a scene change is carried out; rewards among
// them are not paid, although the event counts as completed. With five rows and eventIndex 2 the
// search looks at rows 4, 3 and 2, so the current step is included.
void TalkManager::DoComplete() {
    // Only the last scene change still ahead matters: each would replace the one before.
    for (size_t i = list.size(); i-- > static_cast<size_t>(std::max(eventIndex, 0));)
        if (list[i].Func == "LoadScene") {
            GameManager::LoadSceneAsync(list[i].Arg);
            break;
        }
    SetCompleted(talkKey);
    DoClose();
    Save();
}

// Falls back to the engine's table, so a lookup works even before Awake has set `eventData`.
const STalkDBData* TalkManager::FindByKey(int key) const {
    const TalkEventData* table = eventData ? eventData : TalkEventData::Instance();
    return table ? table->FindByKey(key) : nullptr;
}

// Replaces the step list and talkKey even when the key has no rows, so callers make sure first
// that no event is playing. With rows keyed 3, 4, 3, key 3 yields the first and the third, in that
// order.
bool TalkManager::LoadByKey(int key) {
    list.clear();
    if (const TalkEventData* table = eventData ? eventData : TalkEventData::Instance())
        for (const STalkDBData& row : table->db)
            if (row.Key == key) list.push_back(row);
    talkKey = key;
    return !list.empty();
}

// An empty list writes nothing, which keeps the save at an event's end from putting the entry back
// after "RemoveDataAll" has wiped the storage.
void TalkManager::Save() const {
    if (completedEvents.empty()) return;
    PlayerData::SaveString(kStatsKey, JsonHelper::ToJson(completedEvents));
}

void TalkManager::Load() {
    completedEvents.clear();
    const std::string stored = engine::Prefs::Encrypted().GetString(kStatsKey, "");
    if (stored.empty()) return;
    if (auto keys = JsonHelper::FromJson<int>(stored)) {
        for (int key : *keys)
            completedEvents.push_back(key);
    } else {
        // The list stays empty here, and the next Save with an entry in it writes over the same
        // key, so the unreadable text is handed on first.
        KeepUnreadable(kStatsKey, stored);
    }
}

// ---- the window

void TalkManager::Challenge(std::string_view talk, std::string_view from) {
    if (engine::Animator* a = anim.get()) a->SetTrigger("MailBox");
    SetText(mailText, talk);
    SetText(fromText, from);
    Show(okButton, false);
    Show(selectButton, true);
}

// Same sheet as a challenge but with a single OK. The buttons are set after the call because
// Challenge has just set them the other way round.
void TalkManager::MailBox(std::string_view talk, std::string_view from) {
    Challenge(talk, from);
    Show(okButton, true);
    Show(selectButton, false);
}

// The parent is switched too: PlayEvent turns it off before a step, and under an inactive parent
// the hand would not show.
void TalkManager::ShowHand(bool shown) {
    engine::RectTransform* hand = handPoint.get();
    if (!hand) return;
    if (engine::GameObject* holder = hand->gameObject()->parentObject()) holder->SetActive(shown);
    hand->gameObject()->SetActive(shown);
}

void TalkManager::PlaceAt(engine::RectTransform* mark, engine::Vector2 screen) {
    if (mark) mark->SetPosition({screen.x, screen.y, 0.0f});
}

// Acts once per touch step: PlayEvent raises one of the two flags and this lowers it, so touches
// with both down do nothing. DoNext releases the coroutine, which is waiting for the press.
void TalkManager::TouchHero() {
    if (isTouchBlock) {
        if (BlockManager* board = BlockManager::instance()) {
            // If the board is already waiting for a target, the touched hero becomes that target;
            // otherwise the touch goes to Spell with this hero.
            if (board->isSpellTarget || board->isEnemyTarget)
                board->SpellDone(touchHero.get(), true);
            else
                board->Spell(touchHero.get());
        }
        DoNext();
        isTouchBlock = false;
    } else if (isTouchEnemyBlock) {
        if (BlockEnemyManager* mirror = BlockEnemyManager::instance()) mirror->SpellTarget(touchHero.get());
        DoNext();
        isTouchEnemyBlock = false;
    }
}

// Runs each time the object is switched on, so the animation plays once per showing and does not
// loop.
void TutorialHero::OnEnable() {
    engine::SkeletonAnimation* figure = skeletonGraphic.get();
    if (figure && figure->Initialize()) figure->SetAnimation(0, "Merge", false);
}

// ---- the event player

namespace {

// A world point on `layer` as its camera shows it: the board's own where it draws that layer.
std::optional<engine::Vector2> WorldSpot(int layer, engine::Vector3 world, engine::Camera* preferred) {
    // Layer 5 gives the mask 32. A preferred camera that does not draw the layer is passed over
    // for the first one that does. With none, the empty result leaves the mark where it was.
    const int bit = 1 << layer;
    engine::Camera* camera = preferred && (preferred->cullingMask & bit) ? preferred : nullptr;
    for (engine::Camera* c : engine::Camera::allCameras())
        if (!camera && (c->cullingMask & bit)) camera = c;
    if (!camera) return std::nullopt;
    const engine::Vector3 p = camera->WorldToScreenPoint(world);
    return engine::Vector2{p.x, p.y};
}

std::optional<engine::Vector2> WorldSpot(const engine::GameObject* unit, engine::Camera* preferred) {
    if (!unit) return std::nullopt;
    return WorldSpot(unit->layer(), unit->transform()->position(), preferred);
}

// A board figure stands at its tile's foot; the pointer goes to the middle of the tile it stands on.
std::optional<engine::Vector2> TileSpot(const HeroControll* unit, const BlockControll* cell,
                                        engine::Camera* camera) {
    if (!unit) return std::nullopt;
    const engine::Collider2D* tile = cell ? cell->GetComponent<engine::Collider2D>() : nullptr;
    // Without a tile or its collider, the figure's own position has to do.
    if (!tile) return WorldSpot(unit->gameObject(), camera);
    const engine::Vector2 middle = tile->bounds().center();
    return WorldSpot(unit->gameObject()->layer(), {middle.x, middle.y, 0}, camera);
}

// Where a screen rectangle shows: its middle, already in screen pixels on a screen canvas, else seen
// through the main camera.
std::optional<engine::Vector2> ScreenSpot(const engine::RectTransform* target) {
    if (!target) return std::nullopt;
    if (target->gameObject()->GetComponentInParent<engine::Canvas>()) {
        // The middle of the rectangle: x 100 with width 40 gives 120.
        const engine::Rect r = target->worldRect();
        return engine::Vector2{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    return WorldSpot(target->gameObject(), engine::Camera::main());
}

}  // namespace

// Works in two halves: it places the hand and waits for a press, then itself carries out what the
// pointed-at button stands for. `step` is a copy because the step list may be replaced in here;
// `spliced` refers to a local of PlayEvent, which stays alive while it awaits this routine.
engine::Routine TalkManager::PlayPoint(STalkDBData step, bool& spliced) {
    const std::string& arg = step.Arg;
    GameHooks& hooks = GameHooks::Get();
    PlayerData* player = PlayerData::Instance();
    if (arg == "MenuHome") {
        if (player) player->SetPlaySwitch(PLAYSWITCH::HomeMenu, 1);
        co_await engine::NextFrame();
    }
    if (engine::Animator* a = anim.get()) a->SetTrigger(arg);
    ShowHand(true);

    BlockManager* board = BlockManager::instance();
    auto spawnAble = [board]() -> HeroControll* { return board ? board->spawnAbleHero.get() : nullptr; };
    std::optional<engine::Vector2> spot;
    if (const char* button = arg == "MenuRestart"     ? "restart"
                             : arg == "MenuReturn"    ? "return"
                             : arg == "MenuQuestList" ? "quest"
                                                      : nullptr) {
        // "MenuRestart" scrolls to 0, the other two to 1. The button is measured a frame later,
        // since its rectangle before the scroll would put the hand in the wrong place.
        hooks.idleHomeScroll(arg == "MenuRestart" ? 0.0f : 1.0f);
        co_await engine::NextFrame();
        spot = ScreenSpot(hooks.idleHomeButton(button));
    } else if (arg == "SpawnHero") {
        if (HeroControll* unit = spawnAble())
            spot = TileSpot(unit, board->Cell(board->GetBlockIndex(unit)), board->mainCamera.get());
    } else if (arg == "HomeCardDec") {
        spot = ScreenSpot(hooks.researchCardDec());
    }
    // Names without a spot leave the hand's position to the animator trigger fired above.
    if (spot) PlaceAt(handPoint.get(), *spot);

    co_await engine::WaitUntil([this] { return isPressOK; });
    ShowHand(false);

    if (arg == "HomeHeroUpgrade") {
        if (auto* popup = engine::FindObjectOfType<HeroInfoManager>()) popup->OnLevelUp();
    } else if (arg == "HomeHeroUpgradeOK") {
        if (auto* popup = engine::FindObjectOfType<HeroInfoManager>()) popup->OnLevelUpOK();
    } else if (arg == "HomeHeroAttribute") {
        // Written at once: the reward steps of this event must not pay again if the run stops in 21.
        SetCompleted(step.Key);
        Save();
        // Swaps the rows under the running PlayEvent instead of starting a second coroutine. The
        // index goes back to 0 and `spliced` tells the loop not to advance, so row 0 of event 21
        // plays next. From here talkKey is 21 as well, and that is the key DoComplete would mark.
        LoadByKey(21);
        isPlay() = true;
        okObject = nullptr;
        eventIndex = 0;
        spliced = true;
        co_return;
    } else if (arg == "HomeHeroCard") {
        // This reward is paid by code and not by a table row, so the load check does not see it.
        // The mark and the save below keep a checked DoEvent from paying it again.
        if (player) player->AddSoulStone(250, kTutorialReward);
        if (auto* heroes = engine::FindObjectOfType<HerosListManager>())
            heroes->gameObject()->BroadcastMessage("OpenHeroInfo", std::string("SheepFarmer"));
        SetCompleted(step.Key);
        Save();
    } else if (arg == "HomeHeros") {
        if (auto* menu = engine::FindObjectOfType<MainMenuManager>()) menu->OnHeros();
    } else if (arg == "HomeCardDec") {
        hooks.researchOpenList();
    } else if (arg == "MenuHome") {
        hooks.idleClose();
    } else if (arg == "MenuShop" || arg == "MenuHeros" || arg == "MenuQuest") {
        // Menu pages by number: heroes 0, quests 1, shop 2.
        hooks.idleOpenMenu(arg == "MenuHeros" ? 0 : arg == "MenuQuest" ? 1 : 2);
    } else if (arg == "MenuQuestList") {
        hooks.idleOpenQuestList();
    } else if (arg == "MenuReturn") {
        hooks.idleOpenReturn();
    } else if (arg == "MenuLevelUp") {
        hooks.idleDeLevelUp("SheepFarmer");
    } else if (arg == "TowerTierUp" || arg == "TowerTowerUp") {
        const std::string skill = arg == "TowerTierUp" ? "LevelUp" : "TowerUp";
        for (SkillButton* button : engine::FindObjectsOfType<SkillButton>())
            button->OnClick(skill);
    } else if (arg == "SpawnHero") {
        // The hero is looked up afresh, as the one pointed at before the wait may be gone by now.
        if (HeroControll* unit = spawnAble()) hooks.stageTouchSpawnHero(unit);
        if (engine::Animator* a = anim.get()) a->SetTrigger("Idle");
        co_await engine::WaitForSecondsRealtime(1.0);
    }
}

// Expects a filled step list. A step picks how the loop goes on through `then`; the list size is
// read anew on each turn because PlayPoint can replace the list.
engine::Routine TalkManager::PlayEvent() {
    Show(talkUI, true);
    Show(idleUI, false);
    // A wait cut short by another event left the frame hidden.
    Show(darkFrame, true);
    isPlay() = true;
    if (engine::Animator* a = anim.get()) a->SetEnabled(true);
    eventIndex = 0;
    while (eventIndex >= 0 && static_cast<size_t>(eventIndex) < list.size()) {
        Show(talkUI, true);
        // A copy, since a reference into the list would dangle once PlayPoint loads other rows.
        const STalkDBData step = list[static_cast<size_t>(eventIndex)];
        // Cleared for each step, so a press left over from the last one does not skip this one's
        // wait.
        isPressOK = false;
        if (step.Func.empty()) {
            ++eventIndex;
            continue;
        }
        const std::string text = TextOf(step);
        if (engine::RectTransform* hand = handPoint.get())
            if (engine::GameObject* holder = hand->gameObject()->parentObject()) holder->SetActive(false);

        // AtOnce goes on within the same frame, AfterFrame lets one frame pass, and AfterContinue
        // waits for a press and then a frame. So "Complete", "Gold", "SoulStone", "Talk" run in
        // one go up to the wait of "Talk", leaving no frame in which the event could be closed
        // between mark and payment.
        enum class Then { AtOnce, AfterFrame, AfterContinue };
        Then then = Then::AfterFrame;
        const std::string& f = step.Func;
        engine::Animator* a = anim.get();
        PlayerData* player = PlayerData::Instance();
        BlockManager* board = BlockManager::instance();
        GameHooks& hooks = GameHooks::Get();
        if (f == "SoulStone") {
            if (player) player->AddSoulStone(ParseNumber(step.Arg), kTutorialReward);
            then = Then::AtOnce;
        } else if (f == "Gold") {
            if (player) player->AddGold(ParseNumber(step.Arg));
            then = Then::AtOnce;
        } else if (f == "Complete") {
            SetCompleted(step.Key);
            // Written at once, so that the event's rewards are never paid twice.
            Save();
            then = Then::AtOnce;
        } else if (f == "Talk") {
            Talk(text);
            // The argument names a looping animation. One shorter than two characters is ignored,
            // and the figure keeps its current animation.
            if (engine::SkeletonAnimation* figure = skeletonGraphic.get();
                figure && figure->skeletonData() && step.Arg.size() >= 2)
                figure->SetAnimation(0, step.Arg, true);
            then = Then::AfterContinue;
        } else if (f == "Info" || f == "Select") {
            if (f == "Info")
                Info(text);
            else
                Select(text);
            ShowPictures(step.Arg);
            then = Then::AfterContinue;
        } else if (f == "Challenge") {
            Challenge(text, fromName);
            then = Then::AfterContinue;
        } else if (f == "Point") {
            bool spliced = false;
            co_await PlayPoint(step, spliced);
            // The index already stands on the first row of the new event, so the increment at the
            // loop's end must be skipped.
            if (spliced) continue;
        } else if (f == "HeroInfo") {
            // The spell info popup for display; a name that is no spell shows the first, Remove.
            if (a) a->SetTrigger("Idle");
            if (SkillInfo* info = SkillInfo::Find()) info->Open(ExtensionMethods::ToEnum<Skill>(step.Arg));
        } else if (f == "Reset") {
            // The defeat is set one frame ahead of the reset, so code that runs in between already
            // sees it.
            if (StageData* stages = StageData::Instance()) stages->state = BattleState::Defeat;
            co_await engine::NextFrame();
            hooks.idleReset();
            then = Then::AtOnce;
        } else if (f == "MainMenu") {
            hooks.idleClose();
            then = Then::AtOnce;
        } else if (f == "ClearAll") {
            co_await engine::NextFrame();
            hooks.idleClearAll();
            then = Then::AtOnce;
        } else if (f == "RemoveDataAll") {
            engine::Prefs::Encrypted().DeleteAll();
            // Nor may the event's end write the list back.
            completedEvents.clear();
            then = Then::AtOnce;
        } else if (f == "DownloadPage") {
            then = Then::AtOnce;
        } else if (f == "Quit") {
            engine::Application::Quit();
            then = Then::AtOnce;
        } else if (f == "IdleUI" || f == "TowerUI" || f == "ArenaUI") {
            if (a) a->SetTrigger(f);
            const auto& pages = f == "IdleUI" ? idleUIList : f == "TowerUI" ? towerUIList : arenaUIList;
            const int page = ParseNumber(step.Arg);
            // With "1" the second page shows and the others hide; a number past the end of the
            // list hides them all, hence the range test below.
            for (size_t i = 0; i < pages.size(); ++i)
                Show(pages[i], static_cast<int>(i) == page);
            // The page's picture carries no words: the step's text goes on its label.
            if (engine::GameObject* shown = page >= 0 && static_cast<size_t>(page) < pages.size()
                                                ? pages[static_cast<size_t>(page)].get()
                                                : nullptr)
                if (engine::Transform* label = shown->transform()->Find("Text"))
                    if (auto* words = label->gameObject()->GetComponent<engine::Text>()) words->text = text;
            then = Then::AfterContinue;
        } else if (f == "Wait") {
            if (a) a->SetTrigger("Idle");
            Show(darkFrame, false);
            // With the flag down another event may start during the pause. StartPlayer then stops
            // this coroutine, and the steps after the wait do not play. If none comes, the flag
            // and the dark frame return and the event goes on.
            isPlay() = false;
            co_await engine::WaitForSecondsRealtime(ParseNumber(step.Arg));
            isPlay() = true;
            Show(darkFrame, true);
        } else if (f == "CloudSave") {
            hooks.cloudSave();
            then = Then::AtOnce;
        } else if (f == "MakeHero") {
            if (board) board->AddNewBlock(step.Arg, step.Ko.empty() ? -1 : ParseNumber(step.Ko));
        } else if (f == "MakeEnemy") {
            if (BlockEnemyManager* mirror = BlockEnemyManager::instance())
                mirror->AddNew(step.Arg, step.Ko.empty() ? -1 : ParseNumber(step.Ko));
        } else if (f == "ClearHeros") {
            if (board) board->RemoveAll();
        } else if (f == "TouchHero" || f == "TouchEnemy") {
            if (a) a->SetTrigger("TouchHero");
            const bool enemy = f == "TouchEnemy";
            BlockEnemyManager* mirror = BlockEnemyManager::instance();
            const BlockControll* cell = enemy ? (mirror ? mirror->GetBlock(step.Arg) : nullptr)
                                              : (board ? board->GetBlock(step.Arg) : nullptr);
            // A key on no cell points at nothing and acts on nothing.
            if (HeroControll* unit = cell ? cell->hero.get() : nullptr) {
                (enemy ? isTouchEnemyBlock : isTouchBlock) = true;
                touchHero = unit;
                engine::Camera* camera = board ? board->mainCamera.get() : nullptr;
                // An enemy stands on the mirror's board, so that board's camera is preferred when
                // it has one.
                if (enemy && mirror && mirror->blockManager) camera = mirror->blockManager->mainCamera.get();
                if (engine::RectTransform* marker = pointUI.get()) {
                    marker->gameObject()->SetActive(true);
                    if (auto spot = TileSpot(unit, cell, camera)) PlaceAt(marker, *spot);
                }
                // Waits in here and not through AfterContinue, so that a step with no figure to
                // touch goes on after a frame instead of waiting for a press.
                co_await engine::WaitUntil([this] { return isPressOK; });
                if (engine::RectTransform* marker = pointUI.get()) marker->gameObject()->SetActive(false);
            }
        } else if (f == "LoadScene") {
            // In a duel the controller leaves its room, and the leaving loads the main menu.
            if (!hooks.leaveDuelRoom()) GameManager::LoadSceneAsync(step.Arg);
        }
        // Unknown words go on after a frame.
        if (then == Then::AfterContinue) co_await engine::WaitUntil([this] { return isPressOK; });
        ++eventIndex;
        if (then != Then::AtOnce) co_await engine::NextFrame();
    }
    // Reaching the end does not mark the event; that takes a "Complete" step. The save still
    // matters for marks set without one, such as the spell introductions that SkillInfo::Buy
    // marks.
    DoClose();
    Save();
}
