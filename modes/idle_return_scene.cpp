// The idle scene's windows of the time away and of the return.
#include "foundation/ui_parts.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_return_ui.h"
#include "modes/mode_widgets.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using mode_widgets::Caption;
using mode_widgets::Word;
using namespace ui_parts;

const engine::Color kLabel = {0.78f, 0.84f, 0.95f, 1};
const engine::Color kGold = {1.0f, 0.85f, 0.35f, 1};

// Returns the cover, not the image on it, so a panel built with it as parent is hidden and shown
// together with the dimming. `alpha` is the strength of the black: 0 leaves the scene clear, 1
// blacks it out.
GameObject* Dimmed(const char* name, GameObject* parent, float alpha) {
    GameObject* cover = Cover(name, parent);
    cover->AddComponent<engine::Image>()->color = {0, 0, 0, alpha};
    return cover;
}

// A line of a label on the left and its value on the right; the value's text.
engine::Text* Row(GameObject* parent, const char* name, float y, const std::string& label) {
    // Both boxes fill the row exactly: the label, 300 wide about -120, spans -270 to 30, and the
    // value, 240 wide about 150, spans 30 to 270. Widening either one makes them overlap.
    GameObject* row = Box(name, parent, {0, y}, {540, 44});
    Caption(row, "Label", {-120, 0}, {300, 44}, label, 24, engine::TextAlign::MiddleLeft)->color = kLabel;
    return Caption(row, "Value", {150, 0}, {240, 44}, "", 28, engine::TextAlign::MiddleRight);
}

// A soul stone figure before a value: `x` is the value's centre.
engine::Text* SoulValue(GameObject* parent, const char* name, Vector2 at, int fontSize) {
    // The icon ends at -66 and the amount starts at -65 inside the 220 wide box, so a bigger icon
    // needs the amount moved. The amount starts empty; its caller keeps the returned text to fill
    // it later.
    GameObject* box = Box(name, parent, at, {220, 50});
    Picture(Box("Icon", box, {-85, 0}, {38, 38}), "icon_soulstone");
    return Caption(box, "Amount", {20, 0}, {170, 50}, "", fontSize);
}

// The component sits on the dimmed window itself, so its Open and Close switch the dimming and the
// panel as one.
IdleBattleAutoResultUI* BuildResultPanel(GameObject* canvas) {
    GameObject* window = Dimmed("IdleBattleAutoResultUI", canvas, 0.65f);
    auto* result = window->AddComponent<IdleBattleAutoResultUI>();
    GameObject* panel = Box("Panel", window, {0, 60}, {580, 560});
    Picture(panel, "popup_offline", true);
    Caption(panel, "Title", {0, 215}, {520, 60}, Word("Welcome back!"), 42)->color = kGold;
    Caption(panel, "Info", {0, 155}, {520, 40}, Word("Your squad fought on while you were away."), 22)
        ->color = kLabel;
    Caption(panel, "StageLabel", {0, 85}, {520, 40}, Word("Stage"), 26)->color = kLabel;
    // The texts stay empty until IdleBattleAutoResultUI::Open writes the stage before, the stage
    // now and the gold.
    result->lastStageText = Caption(panel, "LastStage", {-110, 30}, {160, 60}, "", 44);
    Caption(panel, "Arrow", {0, 30}, {60, 60}, "\u2192", 44)->color = kLabel;
    result->stageText = Caption(panel, "Stage", {110, 30}, {160, 60}, "", 44);
    result->stageText->color = kGold;
    Caption(panel, "GoldLabel", {0, -45}, {520, 40}, Word("Gold"), 26)->color = kLabel;
    GameObject* gold = Box("Gold", panel, {0, -100}, {320, 60});
    Picture(Box("Icon", gold, {-60, 0}, {46, 46}), "icon_gold");
    result->rewardGoldText =
        Caption(gold, "Amount", {95, 0}, {250, 60}, "", 40, engine::TextAlign::MiddleLeft);
    Caption(gold, "Amount", {-45, 0}, {250, 60}, "", 40, engine::TextAlign::MiddleLeft);
    // The button sends "Close" to the window by name; the string must match the one registered in
    // the constructor of IdleBattleAutoResultUI.
    Button("OKButton", panel, {0, -205}, {240, 84}, "button_green", window, "Close", Word("OK"), 32);
    // Hidden last, once all parts exist; Open activates it again.
    window->SetActive(false);
    return result;
}

// The confirmation step that DoReturn and DoDouble bring up. It hangs under the root rather than
// the return window, so it has its own visibility and can be dismissed while that window stays
// open.
GameObject* BuildConfirmPanel(GameObject* root, IdleBattleReturnUI* ui) {
    GameObject* feed = Dimmed("Feed", root, 0.6f);
    GameObject* panel = Box("Panel", feed, {0, 0}, {580, 500});
    Picture(panel, "popup_return_ok", true);
    Caption(panel, "Title", {0, 190}, {500, 56}, Word("Return"), 40)->color = kGold;
    Caption(panel, "Info", {0, 120}, {520, 70}, Word("The run ends here. You receive:"), 24)->color = kLabel;
    // One text serves both choices: DoReturn writes the plain total into it and DoDouble the
    // doubled one before the panel is shown.
    ui->rewardText = SoulValue(panel, "Reward", {0, 30}, 48);
    engine::Button* close = Button("CloseButton", panel, {255, 215}, {50, 50}, "btn_close", nullptr, "");
    // Handled by a listener, with no message target, because only this panel has to go. The
    // listener keeps a Ref and checks it at the click instead of holding a raw pointer to the
    // panel.
    close->onClick.AddListener([obj = engine::Ref<GameObject>(feed)] {
        if (GameObject* f = obj.get()) f->SetActive(false);
    });
    // Both buttons address the root, where IdleBattleReturnUI sits, not the panel they are drawn
    // on.
    Button("OKButton", panel, {-135, -150}, {240, 90}, "button_green", root, "DoReturnOK", Word("Return"),
           30);
    Button("ShareButton", panel, {135, -150}, {240, 90}, "button_blue", root, "DoFeedOK",
           Word("Share & return"), 26);
    return feed;
}

IdleBattleReturnUI* BuildReturnWindow(GameObject* canvas, IdleBattleManager* manager) {
    // Stays active, without a picture of its own, so that it is found by name and takes no taps.
    GameObject* root = Cover(IdleBattleReturnUI::kObjectName, canvas);
    auto* ui = root->AddComponent<IdleBattleReturnUI>();
    // Set by hand here; Awake looks for the global instance only while this reference is null.
    ui->manager = manager;

    // Not hidden here: IdleBattleReturnUI::Awake hides it and the confirm panel through `windowUI`
    // and `feedUI`.
    GameObject* window = Dimmed("Window", root, 0.7f);
    ui->windowUI = window;
    GameObject* panel = Box("Panel", window, {0, 0}, {640, 860});
    Picture(panel, "popup_return", true);
    Caption(panel, "Title", {0, 385}, {500, 64}, Word("Return"), 46)->color = kGold;
    Button("CloseButton", panel, {285, 385}, {56, 56}, "btn_close", root, "Close");
    Caption(panel, "Info", {0, 320}, {580, 60}, Word("End this run and go back with soul stones."), 22)
        ->color = kLabel;

    Caption(panel, "RunTitle", {0, 260}, {540, 44}, Word("This run"), 30);
    // Rows are 44 high and 45 apart (210, 165, 120), so they almost touch; the step of 65 down to
    // the stage bonus at 55 separates the run's figures from its rewards.
    ui->playTimeText = Row(panel, "PlayTime", 210, Word("Play time"));
    ui->stageText = Row(panel, "Stage", 165, Word("Stage"));
    ui->tierLevelText = Row(panel, "HolyLevel", 120, Word("Holy level"));
    ui->rewardStageBonusText = Row(panel, "StageBonus", 55, Word("Stage bonus"));
    ui->rewardTierLevelText = Row(panel, "TierBonus", 10, Word("Tier bonus"));

    // The two buttons, 270 wide about -150 and 150, span -285 to -15 and 15 to 285, leaving a gap
    // of 30. Their captions and amounts are added as children, so they move with the button.
    engine::Button* plain =
        Button("ReturnButton", panel, {-150, -130}, {270, 170}, "button_green", root, "DoReturn");
    Caption(plain->gameObject(), "Caption", {0, 50}, {250, 40}, Word("Return"), 30);
    ui->returnText = SoulValue(plain->gameObject(), "Reward", {0, -10}, 32);
    engine::Button* twice =
        Button("DoubleButton", panel, {150, -130}, {270, 170}, "button_orange", root, "DoDouble");
    Caption(twice->gameObject(), "Caption", {0, 50}, {250, 40}, Word("Double"), 30);
    ui->returnDoubleText = SoulValue(twice->gameObject(), "Reward", {0, -10}, 32);
    GameObject* cost = Box("Cost", twice->gameObject(), {0, -60}, {200, 40});
    Picture(Box("Icon", cost, {-45, 0}, {32, 32}), "icon_cristal");
    // Set writes the price here and colours it by whether the player can pay it.
    ui->returnDoubleCostText = Caption(cost, "Amount", {15, 0}, {100, 40}, "", 26);

    Caption(panel, "HistoryTitle", {0, -285}, {540, 44}, Word("Best run"), 30);
    ui->historyTimeText = Row(panel, "BestTime", -335, Word("Play time"));
    ui->historyStageText = Row(panel, "BestStage", -380, Word("Stage"));

    // Built after the window as its later sibling under the root, and given `ui` because it fills
    // in `rewardText` itself.
    ui->feedUI = BuildConfirmPanel(root, ui);
    return ui;
}

}  // namespace

void BuildIdleReturnPanels(GameObject* canvas, IdleBattleManager* manager) {
    manager->autoResultUI = BuildResultPanel(canvas);
    manager->returnUI = BuildReturnWindow(canvas, manager);
}
