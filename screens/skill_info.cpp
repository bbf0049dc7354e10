/*
 * Shows one spell or item in a popup, either for display (Open) or for sale at a card's price
 * (Buy). Both refuse while the popup is up; otherwise they set the demonstration, the buttons and
 * the text. The card kept from Buy until OnBuy is the link back to the purchase, and Open and
 * OnClose drop it so that a later press buys nothing.
 */
#include "screens/skill_info.h"

#include "engine/codec/format.h"
#include "foundation/extension_methods.h"
#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/ref_widgets.h"
#include "screens/shop_item_card.h"
#include "screens/talk_manager.h"

using ref_widgets::Show;

void SkillTutorial::Set(Skill skill) {
    const std::string name = EnumName(skill);
    if (engine::Animator* a = animator.get()) a->SetTrigger(name);
    if (engine::Text* t = title.get()) {
        const Localization* texts = Localization::Instance();
        const std::string english = skill == Skill::Clone ? std::string("Dice") : name;
        t->text = texts ? texts->GetString(english) : english;
    }
}

SkillInfo::SkillInfo() {
    RegisterMessage("OnBuy", &SkillInfo::OnBuy);
    RegisterMessage("OnClose", &SkillInfo::OnClose);
}

SkillInfo* SkillInfo::Find() {
    return engine::FindObjectOfType<SkillInfo>(true);
}

bool SkillInfo::Open(Skill skillName) {
    engine::GameObject* frame = frameRect.get();
    if (!frame || frame->activeInHierarchy()) return false;
    frame->SetActive(true);
    if (SkillTutorial* demo = skillTutorial.get()) demo->Set(skillName);
    itemCard = nullptr;
    Show(buyButton, false);
    Show(buyButtonOK, false);
    SetInfoText(skillName);
    return true;
}

bool SkillInfo::Buy(Skill skillName, ShopItemCard* card) {
    engine::GameObject* frame = frameRect.get();
    // Tests the frame's own flag where Open tests visibility: a frame left switched on under a
    // hidden parent refuses Buy but not Open.
    if (!frame || frame->activeSelf()) return false;
    frame->SetActive(true);
    if (SkillTutorial* demo = skillTutorial.get()) demo->Set(skillName);
    itemCard = card;
    Show(buyButton, true);
    Show(buyButtonOK, false);
    if (engine::Text* t = costText.get()) t->text = engine::FormatNumber(card ? card->costValue : 0, "#,##0");
    // Key of the talk event that introduces the spell: buying Link marks 17, so a checked
    // DoEvent(17) no longer plays. Other skills leave 0 and mark nothing. The mark stays in memory
    // until the talk manager next saves.
    int seen = 0;
    switch (skillName) {
        case Skill::Remove:
            seen = 16;
            break;
        case Skill::Link:
            seen = 17;
            break;
        case Skill::Clone:
            seen = 18;
            break;
        case Skill::Undo:
            seen = 15;
            break;
        default:
            break;
    }
    if (seen) TalkManager::Instance()->SetCompleted(seen);
    SetInfoText(skillName);
    return true;
}

void SkillInfo::OnBuy() {
    // One purchase per opening, however often the button is pressed.
    ShopItemCard* card = itemCard.get();
    itemCard = nullptr;
    if (card) card->DoBuyOK();
    Show(frameRect, false);
}

void SkillInfo::OnClose() {
    itemCard = nullptr;
    Show(frameRect, false);
}

void SkillInfo::SetInfoText(Skill skillName) {
    int row = 0;
    if (skillName == Skill::Timer) row = 208;
    if (skillName == Skill::Healer) row = 210;
    if (skillName == Skill::Power) row = 212;
    engine::Text* t = infoText.get();
    // Skills without a row, such as Undo, leave the label's text as it was.
    if (!row || !t) return;
    const Localization* texts = Localization::Instance();
    t->text = texts ? texts->GetString(row) : std::string();
}

void SkillInfo::Update() {
    if (frameRect && frameRect->activeInHierarchy()) GameManager::UpdateBackKey(frameRect.get(), "OnClose");
}
