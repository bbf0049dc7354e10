/*
 * Takes a skill button from its content row to its press. A data loader checks the rows, and the
 * builders turn a set of them into UI trees, each kept inactive until its fields are filled. Once
 * started, a ticking coroutine settles in one flag whether the button is usable, from its price
 * kind, its cool-down and the state of the board. A press goes by that flag as the last tick left
 * it, and leads either to the board or to the shop. Refresh rereads the owned items and the price,
 * while a second coroutine counts the cool-down.
 */
#include "board/skill_button.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "board/block_manager.h"
#include "board/skill.h"
#include "engine/codec/format.h"
#include "foundation/content.h"
#include "foundation/game_hooks.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"

namespace {

constexpr std::string_view kFile = "skill_buttons.json";
// A cool-down button is pressed under the name of its skill.
constexpr std::string_view kRemoveTime = "RemoveTime";
constexpr engine::Color kSoulStoneColor{0.0f, 240.0f / 255.0f, 1.0f, 1.0f};

// An unset or destroyed reference is passed over, so a button may lack some of its parts. Write
// does the same for texts.
void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

void Write(const engine::Ref<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.get()) t->text = std::move(value);
}

// The badge counters that carry a skill's name; any other name has no badge.
std::optional<CHECKBADGE> BadgeNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, CHECKBADGE> kBadges[] = {{"Undo", CHECKBADGE::Undo},
                                                                          {"Remove", CHECKBADGE::Remove},
                                                                          {"Link", CHECKBADGE::Link},
                                                                          {"Clone", CHECKBADGE::Clone}};
    for (const auto& [n, badge] : kBadges)
        if (n == name) return badge;
    return std::nullopt;
}

// A plain tinted shape: no placeholder text over what it covers.
void Blank(engine::Image* image, engine::Color color) {
    image->label = " ";
    image->color = color;
}

// For these two kinds the price box stays hidden: one is paid with owned items, the other by
// waiting.
bool PricedByItemOrTime(ResType type) {
    return type == ResType::Time || type == ResType::Inven;
}

}  // namespace

int SkillButton::TowerUpCost(int level) {
    // Level 1 would come to 0 and is raised to 1. Level 2 costs 2, level 3 costs 4, and from level
    // 7 on the price stays at 12.
    return std::clamp(2 * level - 2, 1, 12);
}

int SkillButton::LevelUpCost(float maxSP) {
    // A maximum of 7.9 costs 7. Both limits are tested on the float before the cast, so a huge
    // value never reaches an int it does not fit, and a NaN fails the first test and costs 2.
    const float whole = std::trunc(maxSP);
    if (!(whole > 2)) return 2;
    return whole >= 10 ? 10 : static_cast<int>(whole);
}

void SkillButton::Awake() {
    // Both forms answer to the same message name: the press on the body sends it without an
    // argument, a caller with a skill name sends the name. The casts pick the overload.
    RegisterMessage("OnClick", static_cast<void (SkillButton::*)()>(&SkillButton::OnClick));
    RegisterMessage("OnClick", static_cast<void (SkillButton::*)(std::string)>(&SkillButton::OnClick));
    Show(LockUI, false);
    Show(selectedUI, false);
    Show(grayUI, false);
    SetShadowUI(0);
    if (engine::Text* t = costText.get()) {
        // A cost of 0 means that the text holds the price. Only a number at the very start of it
        // counts. If there is none, the cost stays 0.
        if (cost == 0) {
            int read = 0;
            const std::string& s = t->text;
            if (std::from_chars(s.data(), s.data() + s.size(), read).ec == std::errc{}) cost = read;
        } else if (cost > 0) {
            Show(costUI, true);
            WriteCost();
        }
    }
    // Comes after the block above, which may just have shown the price box.
    if (PricedByItemOrTime(costType)) Show(costUI, false);
    textColor = costType == ResType::SoulStone ? kSoulStoneColor : engine::Color::white();
    towerLevel = 1;
    levelUpLevel = 1;
    delayTime = 0;
    if (engine::Text* t = costText.get()) {
        t->gameObject()->SetActive(true);
        WriteCost();
    }
}

void SkillButton::Start() {
    GameHooks& talk = GameHooks::Get();
    // Tutorials that are already done are noted once here, so that the ticks do not offer them
    // again.
    isTutoTowerUp = talk.talkCompleted(kTutorialTowerUp);
    isTutoLevelUp = talk.talkCompleted(kTutorialLevelUp);
    tick_ = StartCoroutine(TickRoutine());
    // Lets OnEnable act from now on. Before this point it must not, or the first enabling and
    // Start would each set a tick routine going.
    isInit = true;
}

void SkillButton::OnEnable() {
    if (!isInit) return;
    // The old routine is stopped before the new one starts, so at most one is ticking.
    StopCoroutine(tick_);
    tick_ = StartCoroutine(TickRoutine());
    // A cool-down cut short by the disabling goes on from what was left, or the button would stay
    // inactive for good.
    if (delayTime > 0) {
        StopCoroutine(delay_);
        // Passes the full length along with the rest, so the shade goes on at the right height: 4
        // seconds left of 10 fill 0.4 of it, not all of it.
        delay_ = StartCoroutine(DelayRoutine(delayTotal_, delayTime));
    }
}

void SkillButton::WriteCost() {
    Write(costText, engine::FormatNumber(cost, "#,##0"));
}

void SkillButton::Refresh() {
    // Cleared first, since this call is what the flag asks for.
    isRefresh = false;
    const Inventory* record = InvenData::Find(skillName);
    // A copy, so the button's record does not follow later changes of the inventory until it is
    // read again.
    inv = record ? std::optional<Inventory>(*record) : std::nullopt;
    Show(body, inv.has_value() || costType == ResType::Time);
    invCount = inv ? inv->amount : 0;
    Write(invCountText, std::to_string(invCount));
    Show(invCountUI, invCount > 0);
    // The count and the price exclude each other: whoever owns the item sees how many, otherwise
    // what the skill costs.
    Show(costUI, invCount <= 0);
    if (skillName == EnumName(Skill::TowerUp)) cost = TowerUpCost(towerLevel);
    if (skillName == EnumName(Skill::LevelUp))
        if (const PlayerData* player = PlayerData::Instance()) cost = LevelUpCost(player->maxSP);
    WriteCost();
    // Has to follow the line that shows the price box for an empty count, or an item or time
    // button would display a price.
    if (PricedByItemOrTime(costType)) Show(costUI, false);
}

engine::Routine SkillButton::TickRoutine() {
    // Fills in count and price before the first tick, which judges the button by them.
    Refresh();
    while (true) {
        Tick();
        co_await engine::WaitForSeconds(kTickSeconds);
    }
}

// Works in layers: the price kind gives a first answer, the skill's own conditions correct it,
// then a cool-down and a spell selection on the board can still switch the button off. The order
// matters, since later lines overwrite isActive.
void SkillButton::Tick() {
    PlayerData* player = PlayerData::Instance();
    const BlockManager* board = blockManager.get();
    if (skillName == EnumName(Skill::LevelUp)) {
        // The price follows the player's maximum SP, which can change without a press, so it is
        // worked out again on each tick.
        if (player) cost = LevelUpCost(player->maxSP);
        WriteCost();
        if (costType == ResType::Inven) Show(costUI, false);
    }
    if (costType == ResType::Inven) {
        // A badge above 0 is taken as news about this skill's items. It is acknowledged here, and
        // the recount runs at the end of the tick, so isActive follows the new count one tick
        // later.
        if (const auto badge = BadgeNamed(skillName); badge && player && player->GetBadge(*badge) > 0) {
            player->CheckBadgeOK(*badge);
            isRefresh = true;
        }
        isActive = invCount > 0;
    } else if (costType == ResType::Time) {
        isActive = true;
    } else {
        isActive = player && player->CheckRes(costType, cost);
    }
    // Without a stored move there is nothing to take back, whatever the player can pay.
    if (skillName == EnumName(Skill::Undo) && (!board || board->GetBackUpCount() <= 0)) isActive = false;
    if (skillName == EnumName(Skill::AddMax)) {
        const StageData* stage = StageData::Instance();
        isActive = stage && stage->playerLevel < stage->playerMaxLevel;
    }
    // Stands below the skill conditions so that none of them can switch a cooling button back on.
    if (delayTime > 0) isActive = false;
    // While a spell is being aimed at the board, no other skill may be started.
    if (board && board->IsSpellSelect()) {
        isActive = false;
        Show(grayUI, true);
    } else if (isActive) {
        // The tutorials form a chain: the TowerUp one needs kTutorialBeforeTowerUp completed, and
        // the LevelUp one needs the TowerUp one. The result of doTalkEvent is kept, so a false
        // makes a later tick ask again.
        if (skillName == EnumName(Skill::TowerUp) && !isTutoTowerUp) {
            GameHooks& talk = GameHooks::Get();
            if (talk.talkCompleted(kTutorialBeforeTowerUp))
                isTutoTowerUp = talk.doTalkEvent(kTutorialTowerUp, false);
        } else if (skillName == EnumName(Skill::LevelUp) && !isTutoLevelUp) {
            GameHooks& talk = GameHooks::Get();
            if (talk.talkCompleted(kTutorialTowerUp))
                isTutoLevelUp = talk.doTalkEvent(kTutorialLevelUp, false);
        }
        Show(grayUI, isLock);
    } else {
        Show(grayUI, true);
    }
    if (engine::Text* t = costText.get()) t->color = isActive ? textColor : engine::Color::red();
    // Left to the end so that the whole tick works with one count and one price.
    if (isRefresh) Refresh();
}

void SkillButton::OnClick() {
    BlockManager* board = blockManager.get();
    if (isActive) {
        const Inventory* record = InvenData::Find(skillName);
        inv = record ? std::optional<Inventory>(*record) : std::nullopt;
        // The cool-down variant exists only as a button, so the board is given the plain skill
        // name.
        const std::string name = skillName == kRemoveTime ? EnumName(Skill::Remove) : skillName;
        if (board) board->DoSkill(name, costType, cost);
        if (skillName == EnumName(Skill::LevelUp)) {
            // Refresh must come after the raise of the level. For TowerUp below, going from level
            // 3 to 4 moves the price from 4 to 6.
            levelUpLevel += 1;
            SetDelayTime(kPressCoolDown);
            Refresh();
        } else if (skillName == EnumName(Skill::Lock)) {
            // The Lock item is taken from the inventory by the button itself. For the other skills
            // this method changes no stock.
            if (costType == ResType::Inven) InvenData::Add(skillName, -1, "default");
            SetDelayTime(kPressCoolDown);
            Refresh();
        } else if (skillName == EnumName(Skill::TowerUp)) {
            towerLevel += 1;
            Refresh();
        }
        if (costType == ResType::Time) Refresh();
        return;
    }
    // The shop sells the skill items; a raise button on a full board has nothing to sell for.
    ShopManager* window = shop.get();
    const bool raise = skillName == EnumName(Skill::Clone) || skillName == "Random";
    // A raise button needs a board with at least one blank cell before the shop opens. Other
    // buttons need only the shop.
    if (window && (!raise || (board && board->blankCount > 0))) GameHooks::Get().openSpellShop(window);
}

void SkillButton::OnClick(std::string key) {
    // Compares with the button's own name, so a cool-down button answers to "RemoveTime" and not
    // to "Remove".
    if (skillName == key) OnClick();
}

void SkillButton::SetLock(bool lock) {
    // On an inactive button the call changes nothing, neither setting a lock nor lifting one.
    if (isActive) isLock = lock;
}

void SkillButton::DoSelected(bool isSelected) {
    Show(selectedUI, isSelected);
}

// An amount of zero or less hides the shade instead of drawing an empty one, and with it the
// seconds text, which the builder places below it.
void SkillButton::SetShadowUI(float amount) {
    engine::Image* shade = shadowUI.get();
    if (!shade) return;
    if (amount <= 0) {
        shade->gameObject()->SetActive(false);
        return;
    }
    shade->gameObject()->SetActive(true);
    shade->SetFillAmount(amount);
}

void SkillButton::SetDelayTime(float time) {
    // Two running countdowns would both subtract from delayTime, so the old one goes first.
    StopCoroutine(delay_);
    delay_ = StartCoroutine(DelayRoutine(time, time));
}

// Counts in whole steps of a second. A cool-down of 10 shows 10 down to 1 and ends after ten
// waits, while 2.5 shows 2.5, 1.5 and 0.5 and ends after three.
engine::Routine SkillButton::DelayRoutine(float time, float left) {
    // Both values are kept in members so that OnEnable can resume the countdown after a disabling
    // has cut it off.
    delayTotal_ = time;
    delayTime = left;
    auto show = [this, time] {
        if (engine::Image* shade = shadowUI.get()) {
            shade->gameObject()->SetActive(true);
            // The test keeps a length of zero from dividing by zero.
            shade->SetFillAmount(time > 0 ? delayTime / time : 1.0f);
        }
        Write(delayTimeText, engine::FormatNumber(delayTime, "0.##"));
    };
    show();
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        delayTime -= 1;
        if (!(delayTime > 0)) {
            delayTime = 0;
            SetShadowUI(0);
            co_return;
        }
        show();
    }
}

// ---------------------------------------------------------------- content

namespace {

// One set's rows: exactly the columns of an entry, a skill's name and a price kind's. `rows` is where the
// set's array stands in the file, named as the errors name it.
void CheckButtons(const engine::OrderedJson& rows, const std::string& where,
                  const std::vector<SkillButtonSettings::Entry>& buttons) {
    // CheckColumns looks an array up by its key, so the rows are wrapped in an object under the
    // name that errors should show. This also lets it check arrays nested inside a scene row.
    engine::OrderedJson holder = engine::OrderedJson::object();
    holder[where] = rows;
    CheckColumns<SkillButtonSettings::Entry>(kFile, holder, where.c_str(), "skillName");
    for (size_t i = 0; i < buttons.size(); ++i) {
        const SkillButtonSettings::Entry& b = buttons[i];
        const std::string at = "\"" + where + "\" row " + std::to_string(i) + " ('" + b.skillName + "')";
        // The name is turned into the enum and back and must come out unchanged, which catches an
        // unknown name even if the conversion falls back to some valid member. "RemoveTime" is let
        // through because it is no member of Skill.
        if (b.skillName != kRemoveTime &&
            EnumName(ExtensionMethods::ToEnum<Skill>(b.skillName)) != b.skillName)
            ThrowContentError(kFile, at + " names no skill");
        if (EnumName(ExtensionMethods::ToEnum<ResType>(b.costType)) != b.costType)
            ThrowContentError(kFile, at + " has the unknown price kind \"" + b.costType + "\"");
    }
}

}  // namespace

// Before the content is loaded this gives the defaults, which hold no buttons and no scenes.
const SkillButtonSettings::Values& SkillButtonSettings::Get() {
    static const Values defaults{};
    const auto* settings = engine::Engine::Get().data().FindFirst<SkillButtonSettings>();
    return settings ? settings->values : defaults;
}

// The pointer leads into the loaded settings and is null for an unknown scene. The loader refuses
// repeated names, so the first match is the only one.
const SkillButtonSettings::SceneSet* SkillButtonSettings::Find(std::string_view scene) {
    for (const SceneSet& set : Get().scenes)
        if (set.scene == scene) return &set;
    return nullptr;
}

void RegisterSkillButtons(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        // The file is read as raw JSON besides the typed record, because the column checks need
        // the keys as they were written.
        const engine::OrderedJson json = ReadContentJson(kFile);
        CheckColumns<SkillButtonSettings::SceneSet>(kFile, json, "scenes", "scene");
        auto values = ReadContentRecord<SkillButtonSettings::Values>(kFile);
        if (!(values.size > 0)) ThrowContentError(kFile, "\"size\" should be above 0");
        // A file without a board set of its own is accepted. The list then stays empty.
        if (auto rows = json.find("buttons"); rows != json.end())
            CheckButtons(*rows, "buttons", values.buttons);
        for (size_t i = 0; i < values.scenes.size(); ++i) {
            const SkillButtonSettings::SceneSet& set = values.scenes[i];
            const std::string at = "\"scenes\" row " + std::to_string(i) + " ('" + set.scene + "')";
            if (set.scene.empty()) ThrowContentError(kFile, at + " names no scene");
            // Each row is compared with those before it, so the error names the later of two equal
            // scenes.
            for (size_t j = 0; j < i; ++j)
                if (values.scenes[j].scene == set.scene) ThrowContentError(kFile, at + " repeats its scene");
            if (!(set.size > 0)) ThrowContentError(kFile, at + ": \"size\" should be above 0");
            // The rows of the raw JSON and of the record have the same order, so one index serves
            // both.
            CheckButtons(json.at("scenes").at(i).at("buttons"), set.scene + " buttons", set.buttons);
        }
        engine.data().Emplace<SkillButtonSettings>(std::move(values));
    });
}

namespace {

SkillButton* BuildSkillButton(const SkillButtonSettings::Entry& entry, float s, BlockManager* board,
                              engine::GameObject* canvas, const engine::Ref<ShopManager>& shop) {
    using engine::GameObject;
    GameObject* root = ui_parts::Box("SkillButton " + entry.skillName, canvas, {entry.x, entry.y}, {s, s});
    // Its fields are all set before it wakes.
    root->SetActive(false);
    auto* button = root->AddComponent<SkillButton>();

    // The mark stands out around the button, behind it.
    GameObject* selected = ui_parts::Box("SelectedUI", root, {0, 0}, {s + 12, s + 12});
    Blank(ui_parts::Picture(selected, "skill_selected"), {1.0f, 0.85f, 0.2f, 1});
    GameObject* body = ui_parts::Cover("Body", root);
    // The face takes its colour from its sprite's style: a tint would darken the label with it.
    engine::Image* face = ui_parts::Picture(body, "skill_button", true);
    face->label = entry.skillName == kRemoveTime ? EnumName(Skill::Remove) : entry.skillName;
    auto* press = body->AddComponent<engine::Button>();
    press->targetGraphic = face;
    // The target is the root because that is where the SkillButton registers "OnClick". The two
    // names must agree.
    press->onClick.AddMessageListener(root, "OnClick");

    GameObject* gray = ui_parts::Cover("GrayUI", body);
    Blank(ui_parts::Picture(gray, "skill_gray"), {0, 0, 0, 0.55f});
    GameObject* lock = ui_parts::Box("LockUI", body, {0, 0}, {s * 0.4f, s * 0.4f});
    ui_parts::Picture(lock, "skill_lock")->label = "Lock";
    GameObject* shadow = ui_parts::Cover("ShadowUI", body);
    engine::Image* shade = ui_parts::Picture(shadow, "skill_shadow");
    Blank(shade, {0, 0, 0, 0.6f});
    // SetFillAmount shows the remaining cool-down only on a filled image. Here the shade shrinks
    // vertically.
    shade->type = engine::Image::Type::Filled;
    shade->fillMethod = engine::FillMethod::Vertical;
    engine::Text* delayText = ui_parts::ChildLabel(shadow, "", static_cast<int>(s * 0.4f));

    // The parts scale with s. For 80 the price strip is 24 high and centred 28 below the middle,
    // so it ends flush with the lower edge. The count badge, 28.8 wide, sticks out 3.2 at the
    // upper right corner.
    GameObject* costBox = ui_parts::Box("CostUI", body, {0, -s * 0.35f}, {s, s * 0.3f});
    Blank(ui_parts::Picture(costBox, "skill_cost"), {0, 0, 0, 0.45f});
    engine::Text* costLabel = ui_parts::ChildLabel(costBox, "", static_cast<int>(s * 0.24f));
    GameObject* countBox = ui_parts::Box("InvCountUI", body, {s * 0.36f, s * 0.36f}, {s * 0.36f, s * 0.36f});
    Blank(ui_parts::Picture(countBox, "skill_count"), {0.85f, 0.2f, 0.2f, 1});
    engine::Text* countLabel = ui_parts::ChildLabel(countBox, "", static_cast<int>(s * 0.24f));

    button->blockManager = board;
    button->body = body;
    button->LockUI = lock;
    button->selectedUI = selected;
    button->grayUI = gray;
    button->shadowUI = shade;
    button->delayTimeText = delayText;
    button->costUI = costBox;
    button->costText = costLabel;
    button->skillName = entry.skillName;
    button->costType = ExtensionMethods::ToEnum<ResType>(entry.costType);
    // The cost label was created empty, so an entry with a cost of 0 keeps it: Awake finds no
    // number to read there.
    button->cost = entry.cost;
    button->invCountUI = countBox;
    button->invCountText = countLabel;
    button->shop = shop;
    root->SetActive(true);
    if (board) board->skillButtons.emplace_back(button);
    return button;
}

// Keeps the order of the content rows, both in the returned list and in the board's own list of
// buttons.
std::vector<SkillButton*> BuildSet(const std::vector<SkillButtonSettings::Entry>& entries, float size,
                                   BlockManager* board, engine::GameObject* parent,
                                   const engine::Ref<ShopManager>& shop) {
    std::vector<SkillButton*> made;
    for (const SkillButtonSettings::Entry& entry : entries)
        made.push_back(BuildSkillButton(entry, size, board, parent, shop));
    return made;
}

}  // namespace

std::vector<SkillButton*> BuildSkillButtons(BlockManager* board, engine::GameObject* canvas,
                                            const engine::Ref<ShopManager>& shop) {
    const SkillButtonSettings::Values& settings = SkillButtonSettings::Get();
    return BuildSet(settings.buttons, settings.size, board, canvas, shop);
}

std::vector<SkillButton*> BuildSkillButtons(BlockManager* board, engine::GameObject* parent,
                                            const engine::Ref<ShopManager>& shop, std::string_view scene) {
    const SkillButtonSettings::SceneSet* set = SkillButtonSettings::Find(scene);
    // An unknown scene does not fall back to the board's own set. It simply gets no buttons.
    if (!set) return {};
    return BuildSet(set->buttons, set->size, board, parent, shop);
}
