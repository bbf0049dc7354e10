/*
 * Builds the bar's widgets in code and keeps them in step with the player's data by polling. On
 * each frame the counters, the player panel and the gauge compare the current numbers with those
 * they last drew, and write text only when something moved. A level-up arrives as a flag on
 * PlayerData, which the panel's Update consumes to open the popup, and the popup queues the reward
 * in BoxData. Buttons reach their components through message names registered in the constructors,
 * or through listeners that hold a Ref. The builders at the end wire the references that the
 * components read, and a separate check validates the level table's rewards against the boxes.
 */
#include "screens/top_bar.h"

#include <algorithm>

#include "engine/codec/format.h"
#include "engine/core/engine.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_parts.h"
#include "foundation/widgets.h"
#include "screens/box_data.h"
#include "screens/setting_manager.h"
#include "screens/shop_manager.h"

using ref_widgets::SetText;
using ref_widgets::Show;

namespace {

// The manager's player comes first; the singleton serves when there is no manager or it holds no
// player yet. Callers still test the result for null.
PlayerData* AppPlayer() {
    if (GameManager* app = GameManager::instance(); app && app->playerData) return app->playerData;
    return PlayerData::Instance();
}

// A reward box's picture, named on its placeholder.
void ShowBox(const engine::Ref<engine::Image>& picture, const std::string& boxKey) {
    engine::Image* image = picture.get();
    // An empty key leaves the previous picture standing, which is what a level without a reward
    // row gets.
    if (!image || boxKey.empty()) return;
    // The key "Box1" gives the sprite "box_Box1" and the label "Box1".
    image->sprite = "box_" + boxKey;
    image->label = boxKey;
}

// What the ticket countdown is showing, as kept in timeKind_. Update never picks kNone, so the
// initial value differs from the first real kind and the first frame writes the text even when the
// seconds are 0.
enum TimeKind { kNone = 0, kMax = 1, kRefill = 2, kUnlimited = 3 };

}  // namespace

// ---------------------------------------------------------------- currencies

ResourceUI::ResourceUI() {
    // The name has to match the one BuildTopBar gives the settings button.
    RegisterMessage("OpenSetting", &ResourceUI::OpenSetting);
}

PlayerData* ResourceUI::Player() {
    // Kept once found; while there is none, each call looks again, so the bar may exist before the
    // player does.
    if (!playerData) playerData = AppPlayer();
    return playerData;
}

void ResourceUI::Awake() {
    stringBuilder.reserve(128);
}

// `shown` is the caller's record of what its text displays and is updated here, so each counter
// must pass a record of its own.
void ResourceUI::Draw(const engine::Ref<engine::Text>& text, int value, int& shown) {
    if (value == shown) return;
    shown = value;
    stringBuilder.clear();
    stringBuilder += engine::FormatNumber(value, "#,##0");
    SetText(text, stringBuilder);
}

void ResourceUI::Update() {
    PlayerData* player = Player();
    // Without a player the whole frame is skipped, the ticket refill at the end included.
    if (!player) return;
    Draw(cristalText, player->Cristal(), cristalValue);
    Draw(goldText, player->Gold(), goldValue);
    Draw(cubeText, player->SoulStone(), cubeValue);

    const int now = GameManager::GetCurrentTime();
    // Tested for difference rather than for a later time, so a clock set back also causes a fresh
    // read.
    if (now != unlimitedReadAt_) {
        unlimitedReadAt_ = now;
        unlimitedEnd_ = InvenData::UnlimitedTicketEnd();
    }
    const int unlimitedEnd = unlimitedEnd_;
    // The end second itself no longer counts as unlimited, so the countdown shows at least 1 while
    // this holds.
    const bool unlimited = now < unlimitedEnd;
    // While tickets are unlimited the (hidden) count stands at its maximum, so it is right the moment the
    // period ends.
    const int tickets = unlimited ? player->maxTicket : player->Ticket();
    // Count and maximum share one text, so a change of either rewrites both: 5 tickets of 30 read
    // "5/30", and raising only the maximum to 35 gives "5/35".
    if (tickets != ticketValue || player->maxTicket != ticketMaxValue) {
        ticketValue = tickets;
        ticketMaxValue = player->maxTicket;
        stringBuilder.clear();
        stringBuilder += engine::FormatNumber(ticketValue, "#,##0");
        stringBuilder += '/';
        stringBuilder += engine::FormatNumber(ticketMaxValue, "#,##0");
        SetText(ticketText, stringBuilder);
    }

    // "MAX" is the default: it stays when tickets are not unlimited and no refill time is set.
    int kind = kMax;
    int seconds = 0;
    // The unlimited period wins over a refill that is also running.
    if (unlimited) {
        kind = kUnlimited;
        seconds = unlimitedEnd - now;
    } else if (player->nextTimeToTicket > 0) {
        // The difference is taken in 64 bits and then brought into the range 0 to INT32_MAX, so
        // the narrowing to int cannot overflow. With the refill at 1000, a clock at 940 gives 60
        // and a clock at 1005 gives -5, shown as 0.
        kind = kRefill;
        // A refill that is due shows zero until the refill step pays it.
        seconds = std::max(0, static_cast<int>(std::min<int64_t>(
                                  static_cast<int64_t>(player->nextTimeToTicket) - now, INT32_MAX)));
    }
    // The kind has to be compared as well as the seconds: a refill standing at 0 and "MAX" both
    // have 0 seconds, and only the kind tells that the text must change.
    if (kind != timeKind_ || seconds != timeShown_) {
        timeKind_ = kind;
        timeShown_ = seconds;
        if (kind == kUnlimited)
            SetText(ticketTimeText, GameManager::GetTimeStringDay(seconds));
        else if (kind == kRefill)
            SetText(ticketTimeText, GameManager::GetTimeString(seconds));
        else
            SetText(ticketTimeText, "MAX");
    }
    // Set on each frame, outside the change tests above. The count and the unlimited sign occupy
    // the same place in the cell, so one is shown exactly when the other is hidden.
    if (engine::Text* t = ticketText.get()) t->gameObject()->SetActive(!unlimited);
    Show(unlimitTicket, unlimited);

    // Runs after the drawing, so a ticket paid here appears in the count on the next frame.
    player->UpdateTickets();
}

// The scene's window even while it is hidden (the scene-wide search skips hidden objects, and would make
// an empty one).
template <class Window>
Window* SceneWindow() {
    if (Window* window = engine::FindObjectOfType<Window>(true)) return window;
    return Window::Instance();
}

void ResourceUI::OpenSetting() {
    SceneWindow<SettingManager>()->Open();
}

void ResourceUI::OpenShop(std::string_view type) {
    SceneWindow<ShopManager>()->Open(type);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayCoins();
}

// ---------------------------------------------------------------- level-up popup

LevelUp::LevelUp() {
    RegisterMessage("Close", &LevelUp::Close);
}

// Open(5, "Box1", 1) shows "5" with the sprite "box_Box1" and queues one "Box1". With an empty
// name the popup still opens, but the picture stays as it was and nothing is queued.
void LevelUp::Open(int level, std::string_view RewardName, int RewardCount) {
    SetText(levelText, std::to_string(level));
    gameObject()->SetActive(true);
    rewardName = std::string(RewardName);
    rewardCount = RewardCount;
    if (engine::Animator* a = animator.get()) a->SetTrigger("RankUp");
    ShowBox(rewardImage, rewardName);
    // A level without a reward (no row) queues nothing: the menu would grant an item of no name.
    if (rewardCount > 0 && !rewardName.empty())
        if (BoxData* boxes = BoxData::Instance()) boxes->AddReward(rewardName, rewardCount);
}

void LevelUp::Close() {
    gameObject()->SetActive(false);
}

void LevelUp::Update() {
    // "Close" is the message name registered in the constructor; the two must stay the same.
    GameManager::UpdateBackKey(gameObject(), "Close");
}

// ---------------------------------------------------------------- player panel

PlayerInfoManager::PlayerInfoManager() {
    RegisterMessage("OnChangeName", &PlayerInfoManager::OnChangeName);
    RegisterMessage("OnViewLevel", &PlayerInfoManager::OnViewLevel);
}

PlayerData* PlayerInfoManager::Player() {
    if (!playerData) playerData = AppPlayer();
    return playerData;
}

void PlayerInfoManager::Start() {
    engine::PreferenceStore& plain = engine::Prefs::Plain();
    // A player who has no stored name keeps whatever playerName already holds.
    if (plain.HasKey(playerNamePrefKey)) playerName = plain.GetString(playerNamePrefKey);
    if (LevelUp* popup = levelUp.get()) popup->gameObject()->SetActive(false);
    Refresh();
}

// Redraws the whole panel and records the numbers it drew from. Update watches only the level and
// the experience, so code that changes playerName must call this itself for the new name to
// appear.
void PlayerInfoManager::Refresh() {
    PlayerData* player = Player();
    if (!player) return;
    const int level = player->Level();
    const int exp = player->Exp();  // also brings nextExp up to date
    const int nextExp = player->nextExp;
    drawnLevel_ = level;
    drawnExp_ = exp;
    drawnNextExp_ = nextExp;

    SetText(nicnameText, playerName);
    SetText(levelText, std::to_string(level));
    SetText(expText, std::to_string(exp) + "/" + std::to_string(nextExp));
    // Experience is a running total, so the bar needs the total at which this level began. With
    // 100 as that start, 300 as the next threshold and 150 now, the text reads "150/300" while the
    // bar stands at 50 / 200 = 0.25.
    const int previous = player->GetNextExp(level - 1);
    if (engine::Image* bar = expBar.get()) {
        const double span = static_cast<double>(nextExp) - previous;
        // A span of zero or less leaves nothing to divide by and draws a full bar.
        bar->SetFillAmount(span <= 0 ? 1.0f : static_cast<float>((exp - previous) / span));
    }
    // The player's own table is preferred to the shared one. A missing table or row ends as an
    // empty reward, which leaves the figure's skin and the picture unchanged.
    const LevelData* levels = player->levelData ? player->levelData : LevelData::Instance();
    const LevelDBData* row = levels ? levels->Find(level) : nullptr;
    const std::string reward = row ? row->expreward : std::string();
    if (engine::SkeletonAnimation* figure = rewardAnimation.get(); figure && !reward.empty())
        figure->SetSkin(reward);
    ShowBox(rewardImage, reward);
}

void PlayerInfoManager::Update() {
    PlayerData* player = Player();
    if (!player) return;
    // The operands run from left to right, so Exp() has brought nextExp up to date before nextExp
    // is compared.
    if (player->Level() != drawnLevel_ || player->Exp() != drawnExp_ || player->nextExp != drawnNextExp_)
        Refresh();
    if (!player->isLevelUp) return;
    // Cleared before the popup opens, so one raised flag opens it once. It is consumed even when
    // no popup is wired.
    player->isLevelUp = false;
    const int level = player->Level();
    const LevelData* levels = player->levelData ? player->levelData : LevelData::Instance();
    const LevelDBData* row = levels ? levels->Find(level) : nullptr;
    // The reward is one box from the row of the level now reached; without a row the name is empty
    // and Open queues nothing.
    if (LevelUp* popup = levelUp.get()) popup->Open(level, row ? row->expreward : std::string(), 1);
}

void PlayerInfoManager::OnChangeName() {
    Show(changeNameUI, true);
}

// ---------------------------------------------------------------- soul-stone gauge

void SoulBallUI::Awake() {
    stringBuilder.reserve(128);
}

void SoulBallUI::Start() {
    // Looked up once, unlike the Player() methods above, which look again while they have none.
    // Update does nothing while the pointer is null.
    if (GameManager* app = GameManager::instance()) playerData = app->playerData;
    if (!playerData) playerData = PlayerData::Instance();
}

// The share is divided in double: 30 of 120 fills 0.25 of the bar, where an integer division would
// give 0. The maximum is watched too, since a change in it moves the bar with the count unchanged.
void SoulBallUI::Update() {
    if (!playerData) return;
    const int soul = playerData->SoulStone();
    const int max = playerData->maxSoulStone;
    if (soul == shownSoul_ && max == shownMax_) return;
    shownSoul_ = soul;
    shownMax_ = max;
    stringBuilder.clear();
    stringBuilder += engine::FormatNumber(soul, "#,##0");
    SetText(soulBallText, stringBuilder);
    // Without a maximum there is nothing to fill towards.
    if (engine::Image* bar = soulBallBar.get())
        bar->SetFillAmount(max > 0 ? static_cast<float>(static_cast<double>(soul) / max) : 0.0f);
}

// ---------------------------------------------------------------- celebration effect

namespace {
// The slot for the one registered effect. Instance, Awake and OnDestroy all go through it.
struct ParticleState {
    engine::Ref<ParticleUI> instance;
};
}  // namespace

ParticleUI* ParticleUI::Instance() {
    return PerEngine<ParticleState>().instance.get();
}

void ParticleUI::Awake() {
    engine::Ref<ParticleUI>& instance = PerEngine<ParticleState>().instance;
    // The first one registered keeps the slot. A later one returns before the assignment below, so
    // it never replaces the first on its way out.
    if (instance && instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void ParticleUI::Start() {
    gameObject()->SetActive(false);
}

void ParticleUI::OnDestroy() {
    engine::Ref<ParticleUI>& instance = PerEngine<ParticleState>().instance;
    // A rejected duplicate passes through here as well, so the slot is emptied only by the object
    // that holds it.
    if (instance.get() == this) instance = nullptr;
}

void ParticleUI::StartParticle() {
    // Must come before the coroutine starts, because Rain loops only while the object is active. A
    // hidden parent ends the loop as well, so the popup has to be open.
    gameObject()->SetActive(true);
    StartCoroutine(Rain());
}

// Spawns one effect a second. The wait comes before the spawn, so the first effect appears a
// second after the start.
engine::Routine ParticleUI::Rain() {
    while (gameObject()->activeInHierarchy()) {
        co_await engine::WaitForSeconds(1.0);
        // Fetched anew on each round; a round without a pool, or with nothing spawned, is skipped
        // and the loop goes on.
        ObjectFastPooler* pool = ObjectFastPooler::Instance();
        engine::GameObject* effect =
            pool ? pool->SpawnFromPool(kEffect, {0, 0, 0}, engine::Quaternion::identity()) : nullptr;
        // As a child of this object the effect is hidden together with it and the popup.
        if (effect) effect->transform()->SetParent(transform());
    }
}

// ---------------------------------------------------------------- builder

namespace {

using namespace ui_parts;

// The English text is both the lookup key and the fallback when no localization exists. The
// builders call this once per label, so the wording is settled when the widget is built.
std::string Word(const char* english) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(english) : std::string(english);
}

// Made empty: the component that receives the returned text fills it in later.
engine::Text* Caption(engine::GameObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                      int fontSize, engine::TextAlign align = engine::TextAlign::MiddleCenter) {
    return Label(Box(name, parent, at, size), "", fontSize, align);
}

engine::Image* Fill(engine::GameObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                    const char* sprite) {
    engine::GameObject* back = Box(name, parent, at, size);
    Picture(back, "bar_time_back");
    // The fill is 6 smaller than its back both ways, a margin of 3 on each side: a {60, 8} gauge
    // gets a {54, 2} fill. Sizes must therefore exceed 6.
    engine::Image* fill = Picture(Box("Fill", back, {0, 0}, {size.x - 6, size.y - 6}), sprite);
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    // The inner image is returned, not the back, since it is the one whose fill amount the
    // components set.
    return fill;
}

// One counter of the bar: icon, amount and the shop button of its page.
engine::GameObject* Counter(engine::GameObject* bar, ResourceUI* ui, const char* name, float x,
                            const char* icon, const char* shopType, engine::Ref<engine::Text>& text) {
    engine::GameObject* cell = Box(name, bar, {x, 0}, {96, 44});
    Picture(cell, "panel_counts");
    Picture(Box("Icon", cell, {-36, 0}, {26, 26}), icon);
    // `text` is an output: it binds the new label to the ResourceUI field that Update writes to.
    text = Caption(cell, "Amount", {0, 0}, {52, 40}, 17);
    engine::Button* plus = Button("Plus", cell, {36, 0}, {22, 22}, "button_green", nullptr, {}, "+", 18);
    // OpenShop takes an argument, so this button has a listener rather than a message name. The
    // listener outlives this call, hence its own copy of the page name and a Ref that is tested on
    // each click.
    plus->onClick.AddListener([ref = engine::Ref<ResourceUI>(ui), type = std::string(shopType)] {
        if (ResourceUI* r = ref.get()) r->OpenShop(type);
    });
    return cell;
}

// Returns the popup and also stores the celebration effect in `bar`, which must therefore be the
// TopBar handed to the caller.
LevelUp* BuildLevelUpPopup(int sortingOrder, TopBar& bar) {
    engine::GameObject* canvas = Canvas("LevelUpCanvas", sortingOrder);
    engine::GameObject* popup = Cover("LevelUpPopup", canvas);
    popup->AddComponent<engine::Image>()->color = {0, 0, 0, 0.7f};
    auto* levelUp = popup->AddComponent<LevelUp>();
    levelUp->animator = popup->AddComponent<engine::Animator>();
    engine::GameObject* panel = Box("Panel", popup, {0, 60}, {560, 520});
    Picture(panel, "popup_levelup", true);
    Label(Box("Title", panel, {0, 200}, {480, 70}), Word("Level Up!"), 48);
    levelUp->levelText = Caption(panel, "Level", {0, 90}, {200, 110}, 84);
    Label(Box("RewardLabel", panel, {0, 0}, {480, 40}), Word("Reward"), 26);
    // A first picture only; ShowBox replaces it when a reward is named.
    levelUp->rewardImage = Picture(Box("Reward", panel, {0, -90}, {130, 130}), "box_Box1");
    // The message goes to the object that carries LevelUp, under the name its constructor
    // registered.
    Button("CloseButton", panel, {0, -200}, {240, 80}, "button_green", popup, "Close", Word("OK"), 32);

    // The celebration rains over the popup when it is started.
    engine::GameObject* rain = Cover("ParticleUI", popup);
    bar.particle = rain->AddComponent<ParticleUI>();
    popup->SetActive(false);
    return levelUp;
}

// The name-change window: its field comes from the library that keeps the name.
engine::GameObject* BuildChangeNameWindow(engine::GameObject* canvas) {
    engine::GameObject* window = Cover("ChangeNameUI", canvas);
    window->AddComponent<PopupBackKey>();  // the back key hides it
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.7f};
    engine::GameObject* panel = Box("Panel", window, {0, 100}, {560, 360});
    Picture(panel, "popup_name", true);
    Label(Box("Title", panel, {0, 130}, {480, 60}), Word("Name"), 36);
    engine::GameObject* close =
        Button("CloseButton", panel, {240, 140}, {56, 56}, "btn_close", nullptr, {})->gameObject();
    // A listener that hides the window directly; the Ref it holds is what it acts on at each
    // click.
    close->GetComponent<engine::Button>()->onClick.AddListener(
        [ref = engine::Ref<engine::GameObject>(window)] { Show(ref, false); });
    // Without the field (no library set it) the window only shows and closes.
    if (auto& field = GameHooks::Get().buildNameField) field(window);
    // Hidden after the hook has added its field, and shown again by
    // PlayerInfoManager::OnChangeName.
    window->SetActive(false);
    return window;
}

}  // namespace

TopBar BuildTopBar(int sortingOrder, int levelUpOrder, float fromTop) {
    TopBar out;
    engine::GameObject* canvas = Canvas("TopBarCanvas", sortingOrder);
    engine::GameObject* bar = Box("TopBar", canvas, {0, 0}, {720, kTopBarHeight});
    engine::RectTransform* rect = engine::GetRectTransform(bar);
    // Anchored to the middle of the top edge, so y counts downwards as negative. The position is
    // that of the bar's centre, hence the half height: with a height of 64, `fromTop` 0 gives -32
    // and 20 gives -52.
    rect->SetAnchors({0.5f, 1}, {0.5f, 1});
    rect->SetAnchoredPosition({0, -fromTop - kTopBarHeight * 0.5f});
    Picture(bar, "panel_topbar");

    auto* resources = bar->AddComponent<ResourceUI>();
    out.resources = resources;
    // The four cells are 96 wide and their centres stand 98 apart (-70, 28, 126, 224), leaving a
    // gap of 2. A wider cell needs new positions for all of them.
    Counter(bar, resources, "Cristal", -70, "icon_cristal", "Cristal", resources->cristalText);
    Counter(bar, resources, "Gold", 28, "icon_gold", "Gold", resources->goldText);
    engine::GameObject* soul =
        Counter(bar, resources, "SoulStone", 126, "icon_soulstone", "SoulStone", resources->cubeText);
    // The soul-stone gauge under its count.
    auto* gauge = soul->AddComponent<SoulBallUI>();
    gauge->soulBallBar = Fill(soul, "SoulBar", {0, -17}, {60, 8}, "bar_time");
    out.soulBall = gauge;
    engine::GameObject* tickets =
        Counter(bar, resources, "Ticket", 224, "icon_ticket", "Ticket", resources->ticketText);
    // The ticket cell holds two lines, so its count is moved up and cut from 40 to 24 high to make
    // room for the time below it.
    engine::RectTransform* count = engine::GetRectTransform(resources->ticketText->gameObject());
    count->SetAnchoredPosition({0, 8});
    count->SetSizeDelta({52, 24});
    resources->ticketTimeText = Caption(tickets, "Time", {0, -12}, {60, 18}, 12);
    // Same place and size as the count, which ResourceUI::Update hides while this sign is shown.
    engine::GameObject* unlimited = Box("UnlimitTicket", tickets, {0, 8}, {52, 24});
    Label(unlimited, "\u221e", 22);
    resources->unlimitTicket = unlimited;
    unlimited->SetActive(false);
    // Sent to the bar because ResourceUI sits there; the avatar button below addresses the panel
    // for the same reason.
    Button("SettingButton", bar, {318, 0}, {52, 52}, "button_blue", bar, "OpenSetting", "\u2699", 30);

    // The player panel at the bar's left.
    engine::GameObject* panel = Box("PlayerInfo", bar, {-240, 0}, {232, 56});
    auto* info = panel->AddComponent<PlayerInfoManager>();
    out.playerInfo = info;
    engine::Button* avatar =
        Button("Avatar", panel, {-88, 0}, {52, 52}, "avatar_default", panel, "OnChangeName");
    info->avatarIcon = avatar->GetComponent<engine::Image>();
    engine::GameObject* badge = Box("LevelBadge", avatar->gameObject(), {18, -18}, {26, 26});
    Picture(badge, "badge_level");
    info->levelText = Label(badge, "", 14);
    info->nicnameText = Caption(panel, "Name", {8, 13}, {128, 26}, 17, engine::TextAlign::MiddleLeft);
    info->expBar = Fill(panel, "ExpBar", {8, -13}, {128, 20}, "bar_player");
    info->expText = Caption(panel, "Exp", {8, -13}, {128, 20}, 12);
    engine::GameObject* reward = Box("Reward", panel, {92, 0}, {40, 40});
    info->rewardAnimation = reward->AddComponent<engine::SkeletonAnimation>();
    info->rewardAnimation->skeletonName = "box";
    info->rewardImage = Picture(reward, "box_Box1");
    // Placed on the bar's own canvas, so it is drawn at the bar's sorting order and not at the
    // popup's.
    info->changeNameUI = BuildChangeNameWindow(canvas);

    // `out` goes along so that the effect is recorded in it. The popup must exist before the next
    // line hands it to the panel, whose Update opens it.
    out.levelUp = BuildLevelUpPopup(levelUpOrder, out);
    info->levelUp = out.levelUp;
    return out;
}

// ---------------------------------------------------------------- content

std::string CheckLevelRewards(const LevelDB& levels, const BoxData& boxes,
                              const engine::SkeletonData* boxFigure) {
    // Stops at the first row that fails, testing the box before the skin. A level 3 row naming an
    // unknown "BoxX" yields "row of level 3 has the "expreward" 'BoxX', which is no box of
    // boxes.json".
    for (const LevelDBData& row : levels.dataArray) {
        const std::string at = "row of level " + std::to_string(row.level);
        // An empty reward is looked up like any other, so the check is stricter than the popup,
        // which accepts an empty name.
        if (!boxes.FindByKey(row.expreward))
            return at + " has the \"expreward\" '" + row.expreward + "', which is no box of boxes.json";
        // Passing a null figure leaves out the skin test and checks the boxes alone.
        if (boxFigure && !boxFigure->HasSkin(row.expreward))
            return at + " has the \"expreward\" '" + row.expreward +
                   "', which the box skeleton has no skin of";
    }
    // Empty means that no row failed, which is also the answer for a table without rows.
    return {};
}
