// The battle tab's content: the mode chooser on the tab's page, and the stage map window, built from the
// stage table (a chapter per stage, an icon per wave).
#include <algorithm>
#include <string>

#include "foundation/localization.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "modes/mode_widgets.h"
#include "modes/stage_map.h"

namespace {

using mode_widgets::Caption;
using mode_widgets::Word;

using engine::GameObject;
using engine::Vector2;
using namespace ui_parts;

// Chapter positions and the scroll content's height both come from this value, so the chapters
// stack without gaps.
constexpr float kChapterHeight = 560;
constexpr float kChapterWidth = 660;
constexpr float kIconWidth = 150;
constexpr float kIconHeight = 230;  // the top 40 pixels stay empty: the grey of the chapter starts there
constexpr int kMapOrder = 5;        // over the menu, under the squad editor

// Pins both anchors to the parent's lower left corner, so positions are measured upward from
// there. The anchors go first because the position is read relative to them.
void AnchorBottomLeft(GameObject* go, Vector2 at) {
    engine::RectTransform* rt = engine::GetRectTransform(go);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetAnchoredPosition(at);
}

StageIcon* BuildIcon(GameObject* chapter, int wave, Vector2 at) {
    GameObject* root = Box("Wave" + std::to_string(wave), chapter, {0, 0}, {kIconWidth, kIconHeight});
    AnchorBottomLeft(root, at);
    auto* icon = root->AddComponent<StageIcon>();
    // Setup reads the icon's upper edge through this reference and skips an icon that lacks it
    // when placing the grey.
    icon->rt = engine::GetRectTransform(root);
    engine::Button* button = Button("Button", root, {0, -40}, {130, 130}, "map_icon", root, "DoStart");
    GameObject* face = button->gameObject();
    // Both captions start empty; StageIcon::Set writes the numbers.
    icon->waveText = Caption(face, "Wave", {0, 8}, {120, 60}, "", 44);
    icon->stageText = Caption(face, "Stage", {0, -38}, {120, 30}, "", 20);
    // The stars sit at -36, 0 and 36, leaving 6 pixels between them. Their order in the list
    // matters, as Set pairs star i with entry i of the wave's record.
    for (int i = 0; i < 3; ++i) {
        GameObject* star = Box("Star" + std::to_string(i + 1), root, {-36.0f + 36.0f * i, 55}, {30, 30});
        Picture(star, "icon_star");
        icon->stars.emplace_back(star);
    }
    GameObject* starIcon = Box("StarIcon", root, {52, 20}, {36, 36});
    Picture(starIcon, "icon_star");
    icon->starIcon = starIcon;
    GameObject* play = Box("PlayIcon", root, {62, 8}, {44, 44});
    Picture(play, "map_here");
    icon->playIcon = play;
    // Over the icon, it takes the tap of a locked wave.
    engine::Button* lock = Button("Lock", root, {0, -40}, {130, 130}, "map_lock", root, "DoLock");
    // A child of the lock button, so it appears and disappears with it.
    Picture(Box("Padlock", lock->gameObject(), {0, 0}, {56, 56}), "card_padlock");
    // More than a picture: StageMap::Setup reads whether this object is active to tell which waves
    // are open.
    icon->lockIcon = lock->gameObject();
    // herosDecManager is left unset, so DoStart falls back on the shared editor instance.
    return icon;
}

StageMap* BuildChapter(GameObject* content, const StageData& stages, int stage, GameObject* wait) {
    GameObject* root = Box("Stage" + std::to_string(stage), content, {0, 0}, {kChapterWidth, kChapterHeight});
    // Stage 1 lies at the bottom, centred at height 280, and stage 2 follows at 840. The 10 added
    // to half the width centres a 660 wide chapter in the 680 wide content.
    AnchorBottomLeft(root, {kChapterWidth * 0.5f + 10, kChapterHeight * (static_cast<float>(stage) - 0.5f)});
    const StageDBData* first = stages.FindWave(stage, 1);
    // A stage without a first wave in the table uses the picture name "bg_map_Stage".
    Picture(root, "bg_map_" + (first ? first->key : std::string("Stage")));
    auto* chapter = root->AddComponent<StageMap>();
    // Setup works from these fields and from the icons, grey and fog filled in below.
    chapter->stageIndex = stage;
    chapter->startWave = 1;
    chapter->waitUI = wait;
    const int waves = stages.GetWaveCount(stage);
    // A path climbing the chapter from the lower left.
    const float xs[] = {150, 330, 510, 330};
    for (int i = 0; i < waves; ++i) {
        // Spreads the waves evenly over 230 pixels of height: five waves start at 20, 77.5, 135,
        // 192.5 and 250. The cast keeps the division from being a whole-number one, and a single
        // wave avoids dividing by zero and stays at 20. The highest icon ends at 480, below the
        // chapter's name.
        const float y =
            20 + (kChapterHeight - 100 - kIconHeight) * (waves > 1 ? static_cast<float>(i) / (waves - 1) : 0);
        // The height gets half an icon added because the position is that of the icon's centre.
        // Wave i + 1 must match the startWave + i that Setup passes to Set, or icons would show
        // another wave's record.
        chapter->icons.emplace_back(BuildIcon(root, i + 1, {xs[i % 4], y + kIconHeight * 0.5f}));
    }
    // Added after the icons so that it draws over them, and before the name, which therefore stays
    // undimmed.
    GameObject* grey = Cover("Grey", root);
    auto* shade = grey->AddComponent<engine::Image>();
    shade->color = {0.05f, 0.05f, 0.1f, 0.5f};
    // Lets taps through to the icons beneath; a locked one is stopped by its own lock button
    // instead.
    shade->raycastTarget = false;
    chapter->greyRect = engine::GetRectTransform(grey);
    const Localization* texts = Localization::Instance();
    Caption(root, "Name", {0, kChapterHeight * 0.5f - 34}, {600, 44},
            texts ? texts->GetString(stage + 51) : std::string(), 30);
    // Added last, so it lies over the icons, the grey and the name alike.
    GameObject* fog = Cover("Fog", root);
    auto* cover = fog->AddComponent<engine::Image>();
    cover->color = {0.1f, 0.12f, 0.16f, 0.88f};  // takes the taps of the chapter below
    Picture(Box("Padlock", fog, {0, 10}, {90, 90}), "card_padlock");
    Caption(fog, "Locked", {0, -70}, {500, 40}, Word("Locked"), 30);
    chapter->fogs = fog;
    return chapter;
}

// Returns the cover hidden. The idle run's entry methods show it just before they load the scene,
// and it has a canvas of its own so that it can lie over whatever is open.
GameObject* BuildWaitCover(int order) {
    GameObject* canvas = Canvas("StageWaitCanvas", order);
    GameObject* wait = Cover("WaitUI", canvas);
    wait->AddComponent<engine::Image>()->color = {0, 0, 0, 0.75f};
    Caption(wait, "Loading", {0, 0}, {500, 60}, Word("Loading..."), 36);
    wait->SetActive(false);
    return wait;
}

GameObject* BuildMapWindow(GameObject* wait) {
    GameObject* canvas = Canvas("StageMapCanvas", kMapOrder);
    GameObject* window = Cover("StageMap", canvas);
    window->AddComponent<engine::Image>()->color = {0.03f, 0.05f, 0.1f, 1};
    auto* map = window->AddComponent<StageMapManager>();
    Caption(window, "Title", {0, 585}, {500, 60}, Word("Stage map"), 40);
    Button("CloseButton", window, {310, 585}, {64, 64}, "btn_close", window, "DoClose");

    const StageData* stages = StageData::Instance();
    // Without stage data the count is 0, so the loop below never dereferences the null pointer and
    // the window is built with no chapters.
    const int count = stages ? stages->GetStageMaxCount() : 0;
    GameObject* view = Box("Chapters", window, {-10, -35}, {680, 1160});
    Picture(view, "panel_map", true);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    // At least one chapter high, so the scroll area never has zero height; six stages give 3360.
    GameObject* content = Box("Content", view, {0, 0}, {680, kChapterHeight * std::max(1, count)});
    engine::RectTransform* rt = engine::GetRectTransform(content);
    // Stretches the content across the view and ties it to the lower edge. With the pivot at the
    // bottom too, it grows upward and position 0 shows stage 1.
    rt->SetAnchors({0, 0}, {1, 0});
    rt->SetPivot({0.5f, 0});
    // Across stretched anchors the width counts as an addition to the parent's, so it must be 0
    // here; the 680 given to Box would otherwise be added on top of the view's width.
    rt->SetSizeDelta({0, kChapterHeight * std::max(1, count)});
    rt->SetAnchoredPosition({0, 0});
    scroll->content = rt;
    for (int stage = 1; stage <= count; ++stage)
        map->stageMaps.emplace_back(BuildChapter(content, *stages, stage, wait));

    // StageMapManager::Start sets this bar from the saved index, and so scrolls the chapters.
    map->scrollbar = VerticalScrollbar(window, {343, -35}, {24, 1160}, scroll);
    // Hidden until the chooser's map button activates it.
    window->SetActive(false);
    return window;
}

}  // namespace

GameObject* BuildBattlePanel(GameObject* page) {
    // Built before the map because each chapter is handed this cover, and one order above it so
    // that it covers the open map as well.
    GameObject* wait = BuildWaitCover(kMapOrder + 1);
    GameObject* map = BuildMapWindow(wait);

    GameObject* root = Cover("StageMode", page);
    auto* chooser = root->AddComponent<StageModeManager>();
    chooser->waitUI = wait;
    const StageData* stages = StageData::Instance();
    // Gathers each picture name once, in table order, since several rows can share a key. SetStage
    // searches this list with the same "Stage" prefix, so the two must agree.
    if (stages)
        for (const StageDBData& row : stages->stageDb.dataArray)
            if (std::find(chooser->bgSprites.begin(), chooser->bgSprites.end(), "Stage" + row.key) ==
                chooser->bgSprites.end())
                chooser->bgSprites.push_back("Stage" + row.key);

    // Above the stage's picture the page keeps room for the league card.
    GameObject* picture = Box("StageBG", root, {0, 140}, {500, 230});
    // A first picture only; SetStage replaces it when the current row's key matches a candidate.
    chooser->stageBG = Picture(picture, chooser->bgSprites.empty() ? "StageMeadow" : chooser->bgSprites[0]);
    GameObject* nameBand = Box("NameBand", picture, {0, -82}, {486, 52});  // inside the picture's frame
    nameBand->AddComponent<engine::Image>()->color = {0, 0, 0, 0.45f};
    chooser->stageText = Caption(nameBand, "StageName", {0, 0}, {480, 48}, "", 30);
    Button("PrevStage", root, {-305, 140}, {70, 110}, "button_blue", root, "PrevStage", "<", 44);
    Button("NextStage", root, {305, 140}, {70, 110}, "button_blue", root, "NextStage", ">", 44);

    Caption(root, "ProgressLabel", {0, -5}, {500, 30}, Word("Campaign"), 22);
    GameObject* progress = Box("Progress", root, {0, -45}, {500, 36});
    Picture(progress, "bar_progress_back");
    engine::Image* fill = Picture(Box("Fill", progress, {0, 0}, {492, 28}), "bar_progress");
    // The amount set by SetList only crops the picture when the image is of the filled type.
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    chooser->stageProgressBar = fill;
    chooser->stageProgressText = Caption(progress, "Text", {0, 0}, {500, 36}, "", 22);

    engine::Button* open = Button("StageMapButton", root, {0, -125}, {340, 90}, "button_green", root,
                                  "DoOpen", Word("Stage map"), 34);
    // Works beside the DoOpen message on the same button, which plays the sound. The window is
    // held as a reference and checked on each click, so a window that is gone is left alone.
    open->onClick.AddListener([window = engine::Ref<GameObject>(map)] {
        if (GameObject* w = window.get()) w->SetActive(true);
    });

    // Over the campaign's part of the chooser until the idle run has reached its stage 2.
    GameObject* lock = Box("FullLock", root, {0, 42}, {700, 436});
    // The box spans heights -176 to 260, which takes in the picture, both arrows, the progress bar
    // and the map button. The idle button's upper edge is at -195, so it stays free to tap.
    lock->AddComponent<engine::Image>()->color = {0.04f, 0.05f, 0.08f, 0.85f};
    Picture(Box("Padlock", lock, {0, 100}, {100, 100}), "card_padlock");
    chooser->fullLockText = Caption(lock, "Caption", {0, 15}, {640, 50}, "", 34);
    // SetList shows or hides this object each time the chooser is refreshed.
    chooser->fullLock = lock;

    // Outside the lock: the idle run is how the campaign opens. The page keeps the rest of its row.
    Button("IdleButton", root, {-235, -235}, {220, 80}, "button_orange", root, "IdleStage", Word("Adventure"),
           30);
    return map;
}
