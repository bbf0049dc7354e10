#include "screens/talk_window.h"

#include "engine/animation/animator.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "screens/talk_manager.h"

namespace {

// Shows the window's panel of an animator state and hides the other one.
class ShowPanel final : public engine::StateMachineBehaviour {
  public:
    ShowPanel(engine::GameObject* shown, engine::GameObject* hidden) : shown_(shown), hidden_(hidden) {}
    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override {
        if (engine::GameObject* h = hidden_.get()) h->SetActive(false);
        if (engine::GameObject* s = shown_.get()) s->SetActive(true);
    }

  private:
    engine::Ref<engine::GameObject> shown_;
    engine::Ref<engine::GameObject> hidden_;
};

// The pictures the information panel can show, by name.
constexpr const char* kPictures[] = {"Undo",      "Remove", "Link",  "Clone",
                                     "Attribute", "Spell",  "Cloud", "Squad"};

}  // namespace

TalkManager* BuildTalkWindow(int sortingOrder) {
    using namespace ui_parts;
    engine::GameObject* canvas = Canvas("TalkCanvas", sortingOrder);
    engine::GameObject* holder = engine::GameObject::Create("TalkManager", canvas);
    holder->AddComponent<engine::RectTransform>();
    Stretch(holder);

    engine::GameObject* window = Cover("TalkUI", holder);
    engine::GameObject* dark = Cover("DarkFrame", window);
    dark->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.55f);  // holds the taps below
    auto* anim = window->AddComponent<engine::Animator>();

    const Localization* texts = Localization::Instance();
    const std::string ok = texts ? texts->GetString(45) : std::string("OK");
    auto word = [&](const char* english) { return texts ? texts->GetString(english) : std::string(english); };

    // A speech line: a tap on it goes on.
    engine::GameObject* talk = Box("TalkPanel", window, {0, -420}, {680, 300});
    Picture(talk, "panel_talk", true);
    talk->AddComponent<engine::Button>()->onClick.AddMessageListener(holder, "DoNext");
    Picture(Box("Guide", talk, {-250, 40}, {140, 160}), "talk_guide");
    engine::Text* talkText =
        Label(Box("Text", talk, {70, 20}, {480, 220}), "", 30, engine::TextAlign::MiddleLeft);
    Label(Box("Next", talk, {250, -115}, {150, 40}), word("Next") + " >", 24, engine::TextAlign::MiddleRight);
    talk->SetActive(false);

    engine::GameObject* info = Box("InfoPanel", window, {0, 60}, {640, 600});
    Picture(info, "popup_info", true);
    engine::GameObject* pictures = Box("Pictures", info, {0, 150}, {220, 220});
    auto* manager = holder->AddComponent<TalkManager>();
    for (const char* name : kPictures) {
        engine::GameObject* picture = Cover(name, pictures);
        Picture(picture, std::string("talk_") + name);
        picture->SetActive(false);
        manager->infoImages.emplace_back(picture);
    }
    engine::Text* infoText = Label(Box("Text", info, {0, -60}, {580, 190}), "", 30);
    engine::GameObject* okButton =
        Button("OkButton", info, {0, -225}, {260, 90}, "button_blue", holder, "DoNext", ok, 34)->gameObject();
    engine::GameObject* select = Box("SelectButtons", info, {0, -225}, {600, 90});
    Button("Yes", select, {-145, 0}, {260, 90}, "button_green", holder, "DoNext", word("Yes"), 34);
    Button("No", select, {145, 0}, {260, 90}, "button_red", holder, "DoNO", word("No"), 34);
    info->SetActive(false);

    anim->AddBehaviour<ShowPanel>("Talk", talk, info);
    anim->AddBehaviour<ShowPanel>("Info", info, talk);
    anim->AddBehaviour<ShowPanel>("Select", info, talk);

    manager->talkUI = window;
    manager->darkFrame = dark;
    manager->anim = anim;
    manager->talkText = talkText;
    manager->infoText = infoText;
    manager->okButton = okButton;
    manager->selectButton = select;
    // Built outside a scene the manager woke before its window was set.
    window->SetActive(false);
    anim->SetEnabled(false);
    return manager;
}
