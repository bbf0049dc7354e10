/*
 * Shows a newly discovered hero in a popup, grants its first copy and offers further copies for a
 * video or for crystals. SetCard does the granting and opens the window; the buttons then lead to
 * OnFree, OnAD or OnChange, and a watched video comes back as BuySuccess. Taking the free card, a
 * paid video and a successful purchase end in Close, which hides the window and sends "Refresh" to
 * playManager. The cards themselves hold the key and price that the later steps read. videoPaid_
 * limits the video reward to one per showing of card 0.
 */
#include "modes/research_select_manager.h"

#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "modes/research_ui.h"
#include "screens/card_controll.h"
#include "screens/open_box.h"
#include "screens/talk_manager.h"
#include "services/ad_manager.h"

namespace {

using research_ui::PlaySfx;
using research_ui::Show;

constexpr float kCardGap = 130.0f;  // each card's offset from the middle while both show
constexpr float kPopSeconds = 0.25f;

// The window grows into place when it opens.
class NewCardPop : public engine::StateMachineBehaviour {
  public:
    explicit NewCardPop(engine::Ref<engine::GameObject> target) : target_(std::move(target)) {}
    // Setting the starting scale on entry keeps the frame from appearing at full size for a
    // moment.
    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override { Scale(0.0f); }
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& state, int) override {
        // normalizedTime times length is the time spent in the state in seconds, so the growth
        // takes kPopSeconds whatever the state's length. After 0.125 s, t is 0.5.
        Scale(state.normalizedTime * state.length / kPopSeconds);
    }

  private:
    void Scale(float t) {
        engine::GameObject* go = target_.get();
        if (!go) return;
        // The state may run on past the pop; the cap holds the frame at full size from then on.
        const float u = t >= 1.0f ? 1.0f : t;
        // The growth is fast at first and slows towards the end: u = 0 gives 0.8, u = 0.5 gives
        // 0.8 + 0.2 * 0.75 = 0.95, and u = 1 gives 1.
        const float s = 0.8f + 0.2f * (1.0f - (1.0f - u) * (1.0f - u));
        go->transform()->SetLocalScale({s, s, 1});
    }
    engine::Ref<engine::GameObject> target_;
};

}  // namespace

ResearchSelectManager::ResearchSelectManager() {
    RegisterMessage("OnFree", &ResearchSelectManager::OnFree);
    RegisterMessage("OnAD", &ResearchSelectManager::OnAD);
    RegisterMessage("BuySuccess", &ResearchSelectManager::BuySuccess);
    RegisterMessage("OnChange", &ResearchSelectManager::OnChange);
}

void ResearchSelectManager::Awake() {
    if (!playerData) {
        GameManager* manager = GameManager::instance();
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    }
}

void ResearchSelectManager::OnEnable() {
    // Enabling replays the pop, so it runs at each opening but not when SetCard is called on a
    // window already showing.
    if (engine::Animator* a = animator.get()) a->Play("NewCard");
}

void ResearchSelectManager::Update() {
    if (TalkManager::isPlay()) {
        gameObject()->SetActive(false);
        return;
    }
    GameManager::UpdateBackKey(gameObject(), "OnFree");
}

bool ResearchSelectManager::SetCard(int index, std::string_view key, int cost) {
    if (index < 0 || index >= static_cast<int>(cards.size())) return false;
    const auto i = static_cast<size_t>(index);
    if (key.empty()) {
        Show(cardObjects[i], false);
        Arrange();
        return false;
    }
    Show(cardObjects[i], true);
    // The grant happens on showing, not on a button, so the hero is owned however the window goes
    // away. A hero already owned gets nothing here.
    if (InvenData::GetAmount(key) <= 0) InvenData::Add(key, 1, "default");
    if (CardControll* card = cards[i].get()) {
        card->SetReward(key, 1, false);
        // The reward view clears the price; the change reads it back from the card.
        card->cost = cost;
    }
    // A card without a price leaves the text as it was; the price label sits on the second card's
    // button.
    if (cost > 0)
        if (engine::Text* t = costText.get()) t->text = std::to_string(cost);
    const StageData* stage = StageData::Instance();
    // The video is offered on the research board alone, and just when one is ready at this moment;
    // the button is not updated while the window stays open.
    Show(adButton, stage && stage->mode == StageMode::Research && ADManager::Instance()->IsLoadRewardVideo());
    // Card 0 carries the video reward, so showing it allows one new payment, while showing card 1
    // does not.
    if (index == 0) videoPaid_ = false;
    Arrange();
    gameObject()->SetActive(true);
    return true;
}

// Nothing is granted here, because SetCard has already added the first copy.
void ResearchSelectManager::OnFree() {
    PlaySfx(14);
    Close();
}

void ResearchSelectManager::OnAD() {
    PlaySfx(14);
    // This object is handed over as the receiver of the result. The window stays open meanwhile,
    // since card 0's key is still needed.
    ADManager::Instance()->ShowRewardVideo(gameObject());
}

void ResearchSelectManager::BuySuccess() {
    if (videoPaid_) return;
    // Marked before the reward is opened, so a repeated message grants nothing more.
    videoPaid_ = true;
    const CardControll* card = cards[0].get();
    if (card && !card->key.empty()) OpenBoxUI::Instance()->OpenItem(card->key, 1, kADRewardReason);
    Close();
}

void ResearchSelectManager::OnChange(int index) {
    if (index < 0 || index >= static_cast<int>(cards.size()) || !playerData) return;
    const CardControll* card = cards[static_cast<size_t>(index)].get();
    if (!card || card->key.empty()) return;
    // The payment comes first: if it fails, no copy is added and the window stays open.
    if (!playerData->UseCristal(card->cost, kChangeReason)) return;
    InvenData::Add(card->key, 1, "default");
    Close();
}

void ResearchSelectManager::Close() {
    gameObject()->SetActive(false);
    // The window is hidden before the message goes out, since the receiver may open another one in
    // answer, as ResearchManager does when the research is complete.
    if (engine::GameObject* receiver = playManager.get()) receiver->SendMessage("Refresh");
}

void ResearchSelectManager::Arrange() {
    // activeSelf is the card's own flag and holds even under a hidden window, which matters
    // because SetCard arranges before it opens the window.
    const bool both =
        cardObjects[0] && cardObjects[0]->activeSelf() && cardObjects[1] && cardObjects[1]->activeSelf();
    for (size_t i = 0; i < cardObjects.size(); ++i)
        if (engine::GameObject* go = cardObjects[i].get()) {
            engine::RectTransform* rt = engine::GetRectTransform(go);
            // A single card sits at 0; two cards sit at -130 and 130. The height is left as built.
            const float x = !both ? 0.0f : i == 0 ? -kCardGap : kCardGap;
            rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
        }
}

ResearchSelectManager* BuildResearchSelectWindow(engine::GameObject* parent) {
    using namespace ui_parts;
    using research_ui::Word;

    engine::GameObject* window = Cover("ResearchSelect", parent);
    auto* dim = window->AddComponent<engine::Image>();
    dim->color = engine::Color(0, 0, 0, 0.65f);  // also keeps the taps from the board below
    auto* m = window->AddComponent<ResearchSelectManager>();

    engine::GameObject* frame = Box("Frame", window, {0, 40}, {640, 760});
    Picture(frame, "popup_newcard", true);
    Label(Box("Title", frame, {0, 320}, {560, 70}), Word("New hero!"), 44);
    m->animator = window->AddComponent<engine::Animator>();
    // The state name must match the one OnEnable plays.
    if (engine::Animator* a = m->animator.get()) a->AddBehaviour<NewCardPop>("NewCard", frame);

    for (size_t i = 0; i < m->cards.size(); ++i) {
        engine::GameObject* place = Box("Card" + std::to_string(i), frame, {0, 60}, {240, 312});
        m->cardObjects[i] = place;
        m->cards[i] = BuildCard(place, "Card", {0, 0}, {240, 312}, false);
    }
    // The second card is bought with crystals; its price shows on its button.
    engine::Button* change =
        Button("ChangeButton", m->cardObjects[1].get(), {0, -200}, {200, 70}, "button_orange", nullptr, "");
    engine::Ref<ResearchSelectManager> self(m);
    // OnChange needs a card index, which the listener supplies; the reference is checked in case
    // the window is gone by then.
    change->onClick.AddListener([self] {
        if (ResearchSelectManager* s = self.get()) s->OnChange(1);
    });
    Picture(Box("Cristal", change->gameObject(), {-55, 0}, {40, 40}), "icon_cristal");
    m->costText = Label(Box("Cost", change->gameObject(), {20, 0}, {110, 60}), "", 30);
    // The second place stays off until SetCard is given a key for it.
    m->cardObjects[1]->SetActive(false);

    engine::Button* video = Button("ADButton", frame, {0, -185}, {420, 84}, "button_orange", window, "OnAD",
                                   Word("+1 for a video"), 32);
    m->adButton = video->gameObject();
    Button("FreeButton", frame, {0, -290}, {420, 84}, "button_green", window, "OnFree", Word("Take it"), 34);
    window->SetActive(false);
    return m;
}
