/*
 * Builds the talk window as a tree of objects under one canvas and hands its parts to a
 * TalkManager, which plays the steps. Control runs two ways. Taps travel inward: the buttons send
 * a method name such as "DoNext" as a message to the object holding the manager. The display is
 * driven by animator states: entering a state runs the behaviours registered for it, which swap
 * panels and, for some pointer states, keep the hand on its target. State names, message names and
 * the manager's fields must therefore stay in step with TalkManager.
 */
#include "screens/talk_window.h"

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "screens/card_controll.h"
#include "screens/talk_manager.h"

namespace {

// On entering its state: the panels of that state shown, every other panel of the window hidden.
class ShowPanel final : public engine::StateMachineBehaviour {
  public:
    // `all` is taken by value, so each registered state owns its own list of references. `shown`
    // may be null, which makes the state hide all the listed panels.
    ShowPanel(std::vector<engine::Ref<engine::GameObject>> all, engine::GameObject* shown)
        : all_(std::move(all)), shown_(shown) {}
    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override {
        // The panel to show is left out of the hiding pass, so going from "Info" to "Select",
        // which share one panel, doesn't switch it off and on again.
        for (const auto& panel : all_)
            if (engine::GameObject* p = panel.get(); p && p != shown_.get()) p->SetActive(false);
        if (engine::GameObject* s = shown_.get()) s->SetActive(true);
    }

  private:
    std::vector<engine::Ref<engine::GameObject>> all_;
    engine::Ref<engine::GameObject> shown_;
};

// Keeps the hand over a button of the scene, found by its object path (or the hero card showing `heroKey`,
// wherever the list shows it), while the state lasts (the button may move as its screen opens).
class PointAt final : public engine::StateMachineBehaviour {
  public:
    PointAt(engine::RectTransform* hand, std::string path, std::string heroKey)
        : hand_(hand), path_(std::move(path)), heroKey_(std::move(heroKey)) {}
    // Placing on entry as well as on update puts the hand on target at once instead of leaving it
    // at the previous step's spot until the first update.
    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override { Place(); }
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo&, int) override { Place(); }

  private:
    // Without a hand, a target or a rect on the target nothing moves: the hand keeps its last
    // position and the next update tries again.
    void Place() {
        engine::RectTransform* hand = hand_.get();
        engine::GameObject* target = Target();
        const engine::RectTransform* rect = target ? engine::GetRectTransform(target) : nullptr;
        if (!hand || !rect) return;
        // Half the size is added to the corner to reach the centre: a rect at (100, 40) sized 200
        // by 60 puts the hand at (200, 70).
        const engine::Rect r = rect->worldRect();
        hand->SetPosition({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f});
    }
    // Looked up afresh on each call and not cached, so a target that appears or is replaced while
    // the state lasts is still found.
    engine::GameObject* Target() const {
        // A hero key takes precedence over the path, so an entry with a key can leave its path
        // empty.
        if (heroKey_.empty()) return engine::GameObject::Find(path_);
        // Cards hidden by themselves or by a parent are passed over; the first visible match wins.
        for (CardControll* card : engine::FindObjectsOfType<CardControll>())
            if (card->key == heroKey_ && card->gameObject()->activeInHierarchy()) return card->gameObject();
        return nullptr;
    }
    engine::Ref<engine::RectTransform> hand_;
    std::string path_;
    std::string heroKey_;
};

// The pointer's targets the window finds itself; the other pointer steps place it in the player.
struct PointTarget {
    const char* trigger;
    // Must not be null, since PointAt builds a std::string from it; a hero card entry uses ""
    // instead.
    const char* path;
    const char* heroKey = "";  // a hero card: the one of this hero
};
constexpr PointTarget kPointTargets[] = {
    {"MenuHome", "Menu/HomeTab"},
    {"MenuShop", "Menu/ShopTab"},
    {"MenuHeros", "Menu/HeroesTab"},
    {"MenuQuest", "Menu/QuestTab"},
    {"MenuLevelUp", "HeroIdleCell/State/LevelUp"},
    {"HomeHeros", "TabBar/OnHeros"},
    {"HomeHeroCard", "", "SheepFarmer"},  // the card whose detail the step opens
    {"HomeHeroUpgrade", "HeroInfoPopup/Frame/SelectButtons/LevelUpButton"},
    {"HomeHeroUpgradeOK", "HeroInfoPopup/Frame/SelectButtons/LevelUpOK"},
    {"HomeHeroAttribute", "HeroInfoPopup/Frame/Attribute"},
    {"TowerTierUp", "SkillButton LevelUp"},
    {"TowerTowerUp", "SkillButton TowerUp"},
};
// Placed by the player (scrolled home panel, spawn-ready unit, research deck).
constexpr const char* kPlacedPoints[] = {"MenuRestart", "MenuReturn", "MenuQuestList", "SpawnHero",
                                         "HomeCardDec"};

// A set of tutorial pages, each a placeholder picture with a continue button.
std::vector<engine::Ref<engine::GameObject>> Pages(engine::GameObject* set, const char* prefix, int count,
                                                   engine::GameObject* receiver, const std::string& next) {
    using namespace ui_parts;
    // Index i in the result is page i, and the same name serves the page object and its picture:
    // "talk_idle_" with a count of 5 gives talk_idle_0 to talk_idle_4.
    std::vector<engine::Ref<engine::GameObject>> pages;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(prefix) + std::to_string(i);
        engine::GameObject* page = Box(name, set, {0, 60}, {640, 900});
        Picture(page, name, true);
        // The step's own words, under the page's picture.
        Label(Box("Text", page, {0, -220}, {560, 220}), "", 30);
        Button("NextButton", page, {0, -400}, {260, 90}, "button_blue", receiver, "DoNext", next, 34);
        // ShowPanel switches only the whole set, so a page also has to be activated on its own
        // through the returned list.
        page->SetActive(false);
        pages.emplace_back(page);
    }
    return pages;
}

}  // namespace

// Returns with the window hidden and the animator disabled; nothing here turns either back on.
TalkManager* BuildTalkWindow(int sortingOrder) {
    using namespace ui_parts;
    engine::GameObject* canvas = Canvas("TalkCanvas", sortingOrder);
    // Receives the message of each button built below, so the manager component has to sit on this
    // object. It is the window's parent, so hiding the window leaves the manager's own object
    // active.
    engine::GameObject* holder = engine::GameObject::Create("TalkManager", canvas);
    holder->AddComponent<engine::RectTransform>();
    Stretch(holder);

    engine::GameObject* window = Cover("TalkUI", holder);
    engine::GameObject* dark = Cover("DarkFrame", window);
    dark->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.55f);  // holds the taps below
    auto* anim = window->AddComponent<engine::Animator>();

    const Localization* texts = Localization::Instance();
    // Captions are looked up once, while the window is built. Without a Localization instance the
    // English words are used as they are.
    const std::string ok = texts ? texts->GetString(45) : std::string("OK");
    auto word = [&](const char* english) { return texts ? texts->GetString(english) : std::string(english); };
    const std::string next = word("Next");

    // A speech line: a tap on it goes on.
    engine::GameObject* talk = Box("TalkPanel", window, {0, -420}, {680, 300});
    Picture(talk, "panel_talk", true);
    talk->AddComponent<engine::Button>()->onClick.AddMessageListener(holder, "DoNext");
    engine::GameObject* guide = Box("Guide", talk, {-250, 40}, {140, 160});
    Picture(guide, "talk_guide");
    // One figure with two users: the manager gets it as `skeletonGraphic`, and so does the
    // TutorialHero on the idle pages, although it lives in the speech panel.
    auto* figure = guide->AddComponent<engine::SkeletonAnimation>();
    figure->skeletonName = "guide";
    engine::Text* talkText =
        Label(Box("Text", talk, {70, 20}, {480, 220}), "", 30, engine::TextAlign::MiddleLeft);
    Label(Box("Next", talk, {250, -115}, {150, 40}), next + " >", 24, engine::TextAlign::MiddleRight);
    talk->SetActive(false);

    engine::GameObject* info = Box("InfoPanel", window, {0, 60}, {640, 600});
    Picture(info, "popup_info", true);
    engine::GameObject* pictures = Box("Pictures", info, {0, 150}, {220, 220});
    // Added before the remaining panels because the picture loop and the page sets fill its lists
    // directly.
    auto* manager = holder->AddComponent<TalkManager>();
    // The object keeps the bare name, by which `infoImages` is searched, while only the artwork
    // name gets the "talk_" prefix. All pictures share one box and start hidden.
    for (const char* name : TalkPictureNames()) {
        engine::GameObject* picture = Cover(name, pictures);
        Picture(picture, std::string("talk_") + name);
        picture->SetActive(false);
        manager->infoImages.emplace_back(picture);
    }
    engine::Text* infoText = Label(Box("Text", info, {0, -60}, {580, 190}), "", 30);
    engine::GameObject* okButton =
        Button("OkButton", info, {0, -225}, {260, 90}, "button_blue", holder, "DoNext", ok, 34)->gameObject();
    // Occupies the same spot as the continue button, and both "Info" and "Select" show this panel.
    // ShowPanel doesn't choose between them; that goes through the manager's `okButton` and
    // `selectButton`.
    engine::GameObject* select = Box("SelectButtons", info, {0, -225}, {600, 90});
    Button("Yes", select, {-145, 0}, {260, 90}, "button_green", holder, "DoNext", word("Yes"), 34);
    Button("No", select, {145, 0}, {260, 90}, "button_red", holder, "DoNO", word("No"), 34);
    info->SetActive(false);

    // A letter: the challenge prompt with its sender.
    engine::GameObject* mail = Box("MailPanel", window, {0, 60}, {640, 520});
    Picture(mail, "popup_info", true);
    Picture(Box("Envelope", mail, {0, 170}, {120, 90}), "talk_mail");
    engine::Text* fromText = Label(Box("From", mail, {0, 90}, {580, 50}), "", 28);
    engine::Text* mailText = Label(Box("Text", mail, {0, -20}, {580, 160}), "", 30);
    engine::GameObject* mailButtons = Box("SelectButtons", mail, {0, -185}, {600, 90});
    Button("Yes", mailButtons, {-145, 0}, {260, 90}, "button_green", holder, "DoNext", word("Yes"), 34);
    Button("No", mailButtons, {145, 0}, {260, 90}, "button_red", holder, "DoNO", word("No"), 34);
    mail->SetActive(false);

    // The tutorial page sets.
    engine::GameObject* idle = Cover("IdleUI", window);
    manager->idleUIList = Pages(idle, "talk_idle_", kTalkIdlePages, holder, next);
    // The guide looks over the page's top edge.
    Picture(Box("Tutor", idle, {-230, 560}, {160, 180}), "talk_guide")
        ->gameObject()
        ->AddComponent<TutorialHero>()
        ->skeletonGraphic = figure;
    idle->SetActive(false);
    engine::GameObject* tower = Cover("TowerUI", window);
    manager->towerUIList = Pages(tower, "talk_tower_", kTalkTowerPages, holder, next);
    tower->SetActive(false);
    engine::GameObject* arena = Cover("ArenaUI", window);
    manager->arenaUIList = Pages(arena, "talk_arena_", kTalkArenaPages, holder, next);
    arena->SetActive(false);

    // The hand of a pointer step: a tap on the pointed spot goes on.
    engine::GameObject* handHolder = Cover("HandHolder", window);
    engine::GameObject* hand = Box("HandPoint", handHolder, {0, 0}, {120, 120});
    Picture(hand, "talk_hand", true);
    hand->AddComponent<engine::Button>()->onClick.AddMessageListener(holder, "DoNext");
    // The holder is what is switched off, while the manager's `handPoint` refers to the hand
    // inside it, so activating the hand alone would show nothing. The holder isn't among the
    // panels below, so ShowPanel neither shows nor hides it.
    handHolder->SetActive(false);
    // The marker of a touch step: its tap is the touch of the pointed unit.
    engine::GameObject* point = Box("PointUI", window, {0, 0}, {130, 130});
    Picture(point, "talk_point", true);
    point->AddComponent<engine::Button>()->onClick.AddMessageListener(holder, "TouchHero");
    // Also outside the panel list: the "TouchHero" state clears the panels but leaves the marker
    // to whoever holds `pointUI`.
    point->SetActive(false);

    // A direct child of the window and not of a panel, so it stays available whichever state is
    // showing.
    Button("SkipButton", window, {290, 600}, {150, 60}, "button_gray", holder, "DoComplete", word("Skip"),
           26);

    // What ShowPanel can hide. A new panel has to be added here, or it would stay visible when
    // another state takes over.
    const std::vector<engine::Ref<engine::GameObject>> panels = {talk, info, mail, idle, tower, arena};
    // The first entry spells out std::pair because the element type is deduced from it; the braced
    // entries and their nullptr values then convert to that type.
    for (auto [state, shown] : {std::pair{"Talk", talk},
                                {"Info", info},
                                {"Select", info},
                                {"MailBox", mail},
                                {"IdleUI", idle},
                                {"TowerUI", tower},
                                {"ArenaUI", arena},
                                {"Idle", nullptr},
                                {"TouchHero", nullptr}})
        anim->AddBehaviour<ShowPanel>(state, panels, shown);
    auto* handRect = engine::GetRectTransform(hand);
    for (const PointTarget& target : kPointTargets) {
        // A pointer state gets two behaviours: this one clears the panels and PointAt then follows
        // the target. Neither makes the hand visible.
        anim->AddBehaviour<ShowPanel>(target.trigger, panels, nullptr);
        anim->AddBehaviour<PointAt>(target.trigger, handRect, target.path, target.heroKey);
    }
    // No PointAt for these: it would move the hand on each update and override the position set
    // through `handPoint`. A trigger therefore belongs in only one of the two tables.
    for (const char* trigger : kPlacedPoints)
        anim->AddBehaviour<ShowPanel>(trigger, panels, nullptr);

    manager->talkUI = window;
    manager->darkFrame = dark;
    manager->anim = anim;
    manager->talkText = talkText;
    manager->infoText = infoText;
    manager->mailText = mailText;
    manager->fromText = fromText;
    manager->okButton = okButton;
    manager->selectButton = select;
    manager->skeletonGraphic = figure;
    manager->handPoint = handRect;
    manager->pointUI = engine::GetRectTransform(point);
    manager->idleUI = idle;
    manager->towerUI = tower;
    manager->arenaUI = arena;
    // Built outside a scene the manager woke before its window was set.
    window->SetActive(false);
    anim->SetEnabled(false);
    return manager;
}
