// The research tab's contents: the piles of found and still hidden tiers at the top, the buttons of the
// two lists, the board in the world below them, and the windows over everything of the menu.
#include "board/block_manager.h"
#include "board/board.h"
#include "board/skill_button.h"
#include "engine/render/camera.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "modes/research_manager.h"
#include "modes/research_select_manager.h"
#include "modes/research_ui.h"
#include "modes/research_windows.h"
#include "screens/card_controll.h"
#include "screens/screen_entries.h"
#include "screens/screens.h"

namespace {

using namespace ui_parts;
using research_ui::Word;

// The menu's camera shows nothing of the world but this board; this view fits the board under the piles.
constexpr float kViewSize = 7.0f;
constexpr float kBoardY = -1.75f;
constexpr int kDummies = 4;
constexpr engine::Vector2 kCardSize{148, 192};
constexpr float kPileStep = 9;  // each placeholder lies a little higher and to the right

engine::Vector2 PileOffset(int i) {
    const float offset = (static_cast<float>(i) - (kDummies - 1) * 0.5f) * kPileStep;
    return {offset, offset};
}

// A pile of placeholder cards under `parent`, bottom first.
std::vector<engine::Ref<engine::GameObject>> Pile(engine::GameObject* parent, const char* sprite) {
    std::vector<engine::Ref<engine::GameObject>> pile;
    for (int i = 0; i < kDummies; ++i) {
        engine::GameObject* dummy = Box("Dummy" + std::to_string(i), parent, PileOffset(i), kCardSize);
        Picture(dummy, sprite);
        pile.emplace_back(dummy);
    }
    return pile;
}

}  // namespace

ResearchManager* BuildResearchPage(engine::GameObject* pages, int windowOrder) {
    engine::GameObject* page = Cover("ResearchPage", pages);
    auto* manager = page->AddComponent<ResearchManager>();

    engine::GameObject* piles = Box("Piles", page, {0, 370}, {680, 330});
    Picture(piles, "panel_research", true);
    Label(Box("Title", piles, {0, 130}, {600, 60}), Word("Research"), 40);

    engine::GameObject* found = Box("Found", piles, {-205, -15}, {180, 220});
    manager->cardDec = engine::GetRectTransform(found);
    // Where the found pile will lie, while nothing is found: under its first card.
    Picture(Box("Place", found, PileOffset(0), kCardSize), "tile_empty_pile");
    manager->currentDummy = Pile(found, "card_front");
    manager->lastCard = BuildCard(found, "LastCard", {0, 0}, kCardSize, true);
    Label(Box("Caption", piles, {-205, -143}, {220, 36}), Word("Found"), 24);

    engine::GameObject* next = Box("Next", piles, {205, -15}, {180, 220});
    manager->nextDummy = Pile(next, "card_back");
    manager->nextCard = BuildCard(next, "NextCard", {0, 0}, kCardSize, false);
    Label(Box("Caption", piles, {205, -143}, {220, 36}), Word("Next"), 24);

    manager->cardCountText = Label(Box("Count", piles, {0, 10}, {200, 90}), "0/10", 64);
    Label(Box("CountCaption", piles, {0, -50}, {220, 40}), Word("Tiers found"), 24);

    // The menu's camera is built before its pages, not yet enabled.
    if (engine::Camera* camera = engine::FindObjectOfType<engine::Camera>()) {
        camera->orthographicSize = kViewSize;
        camera->backgroundColor = engine::Color(0.16f, 0.29f, 0.23f, 1);
    }
    BlockManager* board = BuildBoard({{0, kBoardY, 0}, 0});
    board->gameObject()->SetName("ResearchBoard");
    board->gameObject()->SetActive(false);
    manager->blockManager = board;
    // The research board is the main menu's only board. Its skill buttons and soul-stone button sell through
    // the menu's shop, built before this page; none is ever made here.
    ShopManager* shop = engine::FindObjectOfType<ShopManager>(true);
    if (shop) {
        if (!shop->blockManager) shop->blockManager = board->gameObject();
        manager->soulShop = shop->gameObject();
    }
    BuildSkillButtons(board, page, shop, "MainMenuScene");

    engine::GameObject* canvas = Canvas("ResearchCanvas", windowOrder);
    ResearchListManager* list = BuildResearchListWindow(canvas);
    ResearchResetManager* reset = BuildResearchResetWindow(canvas);
    ResearchSelectManager* select = BuildResearchSelectWindow(canvas);
    list->researchManager = manager;
    list->blockManager = board;
    reset->researchManager = manager;
    reset->blockManager = board;
    select->playManager = page;
    manager->listManager = list;
    manager->resetManager = reset;
    manager->selectCardManager = select;
    BoxInfoManager* boxInfo = BuildBoxInfoPopup(screen_order::kBoxInfo);
    boxInfo->blockManager = board;
    manager->boxInfoManager = boxInfo;

    Button("ListButton", page, {-170, 168}, {310, 76}, "button_blue", page, "DoCollectList",
           Word("Research list"), 30);
    // The reset window is hidden, so no message reaches it: the button calls it.
    engine::Button* resetButton = Button("ResetButton", page, {170, 168}, {310, 76}, "button_orange", nullptr,
                                         "", Word("Start over"), 30);
    engine::Ref<ResearchResetManager> resetRef(reset);
    resetButton->onClick.AddListener([resetRef] {
        if (ResearchResetManager* r = resetRef.get()) r->DoOpen();
    });

    // What the magic box of the research board holds, shown by key.
    engine::Button* magicBox =
        Button("MagicBoxButton", piles, {0, -112}, {130, 60}, "box_MagicBox", page, "OnMagicBoxInfo");
    magicBox->gameObject()->GetComponent<engine::Image>()->label = Word("Magic Box");

    page->SetActive(false);
    return manager;
}
