// The box info popup's rows and its builder.
#include <cstdint>

#include "engine/codec/format.h"
#include "foundation/localization.h"
#include "foundation/ref_widgets.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "screens/box_data.h"
#include "screens/screen_entries.h"

using ref_widgets::SetText;
using ref_widgets::Show;

namespace {

// Larger end first, as in all the popup's ranges. The 64-bit parameters take products of two ints
// without overflow: a slot with max 5, min 2 and count 3 arrives as 15 and 6 and prints "15~6".
std::string Range(int64_t max, int64_t min) {
    return std::to_string(max) + "~" + std::to_string(min);
}

}  // namespace

// Fills one popup row from the table row of boxKey, which BuildRow has set before. The four slots
// are read by position: slot 1 as crystals, 2 as gold, 3 as spells, 4 as cards.
void BoxContent::Set() {
    const BoxData* boxes = BoxData::Instance();
    const SBoxDB* row = boxes ? boxes->FindByKey(boxKey) : nullptr;
    // A key the table does not have leaves the widgets as they were.
    if (!row) return;
    // The skin bears the box key as its name and is set only once the skeleton has its data.
    if (engine::SkeletonAnimation* skeleton = skeletonAnimation.get(); skeleton && skeleton->skeletonData())
        skeleton->SetSkin(boxKey);
    if (engine::Image* picture = boxPicture.get()) {
        picture->sprite = engine::Sprite("box_" + boxKey);
        picture->label = row->Name;
    }

    // Crystals print the slot's own limits; the count only decides whether the cell shows.
    Show(crystalUI, row->Count1 > 0);
    SetText(crystalText,
            engine::FormatNumber(row->Max1, "#,##0") + "~" + engine::FormatNumber(row->Min1, "#,##0"));

    // Gold as the enemies of the present battle would pay it, whatever the slot's count; 0 prints nothing.
    const StageData* stage = StageData::Instance();
    // Level 1 leaves the gold at its table value when there is no stage data.
    const int level = stage ? stage->enemyLevel : 1;
    // The gold cell is not switched here, unlike the other three.
    SetText(goldText, engine::FormatNumber(BoxData::GetBoxGold(row->Max2, level), "#,###") + "\n~" +
                          engine::FormatNumber(BoxData::GetBoxGold(row->Min2, level), "#,###"));

    // Spells print the totals over all rolls, so both limits are multiplied by the count, widened
    // first.
    Show(spellUI, row->Count3 > 0);
    SetText(spellText, Range(int64_t{row->Max3} * row->Count3, int64_t{row->Min3} * row->Count3));

    // Cards print their count alone; the slot's minimum and maximum go in brackets below it as the
    // tier range.
    Show(cardUI, row->Count4 > 0);
    SetText(cardText, std::to_string(row->Count4));
    SetText(cardTierText, "(" + engine::FormatNumber(row->Max4, "#,###") + "~" +
                              engine::FormatNumber(row->Min4, "#,###") + ")");
}

// ---------------------------------------------------------------- builder

namespace {

using namespace ui_parts;
using engine::GameObject;

// The rows are for the keys "Box1" to "Box6".
constexpr int kRows = 6;
constexpr float kRowHeight = 170;
constexpr float kViewHeight = 3 * kRowHeight;  // three rows in view
constexpr float kRowWidth = 560;

std::string Word(std::string_view english) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(english) : std::string(english);
}

// An icon with its text beside it, `x` from the row's middle.
GameObject* Cell(GameObject* row, const char* name, float x, const char* icon,
                 engine::Ref<engine::Text>& text, int fontSize) {
    GameObject* cell = Box(name, row, {x, 0}, {100, 150});
    Picture(Box("Icon", cell, {0, 40}, {56, 56}), icon)->label = " ";
    text = Label(Box("Text", cell, {0, -30}, {100, 80}), "", fontSize);
    return cell;
}

// Index 0 is "Box1". Offsets run from the content's middle: its height is 6 * 170 = 1020, so row 0
// sits at -510 + 85 = -425 and row 5 at 425. Each row is 10 shorter than its step, which leaves
// the gap between neighbours.
BoxContent* BuildRow(GameObject* content, int index) {
    const std::string key = "Box" + std::to_string(index + 1);
    // Box1 at the bottom: scroll value 0 is the content's lower end.
    const float y = -kRows * kRowHeight * 0.5f + (static_cast<float>(index) + 0.5f) * kRowHeight;
    GameObject* row = Box(key, content, {0, y}, {kRowWidth, kRowHeight - 10});
    Picture(row, "panel_stat_row");
    auto* c = row->AddComponent<BoxContent>();
    c->boxKey = key;
    GameObject* picture = Box("Box", row, {-205, 0}, {130, 130});
    c->boxPicture = Picture(picture, "box_" + key);
    auto* skeleton = Cover("BoxAnimation", picture)->AddComponent<engine::SkeletonAnimation>();
    skeleton->skeletonName = "box";
    skeleton->color = engine::Color(1, 1, 1, 0);  // the picture above shows the box
    c->skeletonAnimation = skeleton;
    c->crystalUI = Cell(row, "Crystal", -85, "icon_cristal", c->crystalText, 24);
    c->goldUI = Cell(row, "Gold", 20, "icon_gold", c->goldText, 22);
    c->spellUI = Cell(row, "Spell", 120, "icon_spell", c->spellText, 24);
    GameObject* cards = Cell(row, "Card", 220, "icon_card", c->cardText, 26);
    c->cardUI = cards;
    c->cardTierText = Label(Box("Tier", cards, {0, -62}, {100, 30}), "", 20);
    return c;
}

}  // namespace

// Builds the popup switched off on its own canvas. The buttons send their messages by name to the
// popup object, which holds the manager.
BoxInfoManager* BuildBoxInfoPopup(int sortingOrder) {
    GameObject* canvas = Canvas("BoxInfoCanvas", sortingOrder);
    GameObject* popup = Cover("BoxInfoPopup", canvas);
    popup->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.65f);  // keeps taps off the board
    auto* m = popup->AddComponent<BoxInfoManager>();

    GameObject* panel = Box("Panel", popup, {0, 0}, {640, 1000});
    Picture(panel, "panel_talk", true);
    Label(Box("Title", panel, {0, 450}, {480, 60}), Word("Box Info"), 38);
    Button("CloseButton", panel, {280, 450}, {64, 64}, "btn_close", popup, "OnClose");
    m->boxImage = Picture(Box("BoxImage", panel, {0, 300}, {170, 200}), "card_picture");

    GameObject* view = Box("Rows", panel, {-15, -85}, {kRowWidth + 20, kViewHeight});
    engine::ScrollRect* scroll = VerticalScroll(view, kRows * kRowHeight);
    // Rows must hang under the scroll content, not the view, to move with it.
    GameObject* content = scroll->content->gameObject();
    // Entry i of boxContents is the row of box i + 1.
    for (int i = 0; i < kRows; ++i)
        m->boxContents.emplace_back(BuildRow(content, i));

    m->scrollbar = VerticalScrollbar(panel, {295, -85}, {20, kViewHeight}, scroll);

    m->openButton =
        Button("OpenButton", panel, {0, -420}, {300, 96}, "button_green", popup, "OnOpen", Word("Open"), 36)
            ->gameObject();
    // Only the popup is switched off; its canvas stays on.
    popup->SetActive(false);
    return m;
}
