/*
 * Builds in code the object trees of the app manager and the top banner, taking sorting orders,
 * text rows and sizes from the loaded settings. BuildAppManager makes the root, fills the
 * manager's data references, then hangs pools, sound and the overlay canvases below it;
 * BuildTopBanner makes a tree of its own. LoadAppManagerSettings has to run before either, or the
 * built-in defaults are used. Buttons reach their targets by method name, and the overlays stack
 * by sorting order.
 */
#include "foundation/app_manager.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/ui/ui.h"
#include "foundation/content.h"
#include "foundation/fade_image.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/popup_manager.h"
#include "foundation/sdk_user_sobj.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/top_popup_manager.h"

namespace {

// The settings are looked up at each call, so values loaded later are picked up by the next build.
// Until then the static defaults serve, and the returned reference stays valid because they are
// never freed.
const AppManagerSettings::Values& Settings() {
    static const AppManagerSettings::Values kDefaults{};
    const auto* s = engine::FindData<AppManagerSettings>();
    return s ? s->values : kDefaults;
}

// The sorting order sets the stacking among the overlays. With the defaults, the quit popup (980)
// lies below the waiting overlay (990), the fade (1000) and the banner (1010).
engine::GameObject* ChildCanvas(const std::string& name, engine::GameObject* parent, int sortingOrder) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->CoverScreen();
    return go;
}

// With anchors on opposite corners the size is the parent's plus the size delta, so a delta of
// zero fills the parent: a label in a 220 by 80 button becomes 220 by 80 and follows it when it is
// resized. The object must already have a RectTransform.
void Stretch(engine::GameObject* go) {
    engine::RectTransform* rt = engine::GetRectTransform(go);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

engine::Text* Label(engine::GameObject* go, int fontSize) {
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = fontSize;
    text->alignment = engine::TextAlign::MiddleCenter;
    // Pointer hits pass through the text to the image behind it.
    text->raycastTarget = false;
    return text;
}

engine::Text* ButtonWithLabel(const std::string& name, engine::GameObject* parent, engine::Vector2 position,
                              engine::GameObject* target, const std::string& method) {
    engine::GameObject* go = engine::CreateUIObject(name, parent, position, {220, 80});
    go->AddComponent<engine::Image>()->sprite = engine::Sprite("popup_button");
    // The method is found by name at run time, so renaming it on the target means changing the
    // string passed here too; the compiler won't notice a mismatch.
    go->AddComponent<engine::Button>()->onClick.AddMessageListener(target, method);
    engine::GameObject* labelObject = engine::CreateUIObject("Label", go);
    Stretch(labelObject);
    // The label is returned without text, for the caller to store where the text gets filled in.
    return Label(labelObject, 32);
}

void BuildFadeOverlay(engine::GameObject* root) {
    engine::GameObject* canvas = ChildCanvas("FadeCanvas", root, Settings().fadeSortingOrder);
    engine::GameObject* overlay = engine::CreateUIObject("FadeImage", canvas);
    Stretch(overlay);
    auto* image = overlay->AddComponent<engine::Image>();
    image->color = engine::Color::black();  // dark from the start: the first fade-out clears it
    auto* fade = overlay->AddComponent<FadeImage>();
    fade->fade = FADE::OUT;
    fade->fadeImage = image;
}

// The two buttons have different targets: OK calls OnQuit on the app manager's object, No calls
// OnClose on the popup's own canvas, where the PopupManager sits.
void BuildQuitPopup(engine::GameObject* root, engine::GameObject* appManager) {
    engine::GameObject* canvas = ChildCanvas("QuitPopup", root, Settings().popupSortingOrder);
    canvas->AddComponent<engine::Animator>();
    auto* popup = canvas->AddComponent<PopupManager>();
    popup->titleIndex = Settings().quitPopupTitleRow;
    popup->contentIndex = Settings().quitPopupContentRow;

    engine::GameObject* frame = engine::CreateUIObject("Frame", canvas, {0, 0}, {600, 380});
    frame->AddComponent<engine::Image>()->sprite = engine::Sprite("popup_frame");
    popup->frameRect = frame;
    popup->titleText = Label(engine::CreateUIObject("Title", frame, {0, 130}, {560, 70}), 40);
    popup->contentText = Label(engine::CreateUIObject("Content", frame, {0, 20}, {560, 130}), 30);
    // The button positions lie 260 apart and each button is 220 wide, which leaves a gap of 40
    // between them.
    popup->okButtonText = ButtonWithLabel("OkButton", frame, {-130, -120}, appManager, "OnQuit");
    popup->noButtonText = ButtonWithLabel("NoButton", frame, {130, -120}, canvas, "OnClose");
}

engine::GameObject* BuildWaitOverlay(engine::GameObject* root) {
    engine::GameObject* canvas = ChildCanvas("WaitUI", root, Settings().waitSortingOrder);
    // Created before the spinner, so as the earlier sibling it is drawn below it. While shown, it
    // also keeps the pointer from the quit popup, whose default order is lower.
    engine::GameObject* cover = engine::CreateUIObject("Cover", canvas);
    Stretch(cover);
    cover->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.6f);  // also takes the pointer
    engine::GameObject* spinner = engine::CreateUIObject("Spinner", canvas, {0, 0}, {120, 120});
    auto* icon = spinner->AddComponent<engine::Image>();
    icon->sprite = engine::Sprite("wait_spinner");
    icon->raycastTarget = false;
    // Hidden once it is complete. The caller keeps the returned canvas to show it later.
    canvas->SetActive(false);
    return canvas;
}

void BuildSoundService(engine::GameObject* root) {
    engine::GameObject* go = engine::GameObject::Create("SoundManager", root);
    // Music and effects get a source each, so the loop flag set here applies to the music alone.
    auto* music = go->AddComponent<engine::AudioSource>();
    music->loop = true;
    auto* effects = go->AddComponent<engine::AudioSource>();
    auto* sound = go->AddComponent<SoundManager>();
    sound->bgmSource = music;
    sound->sfxSource = effects;
    // Without a sound table the service still exists, with its clip lists left as they were.
    if (const auto* table = engine::FindData<SoundTable>()) {
        sound->bgmClips = SoundTable::Clips(table->names.bgmClips);
        sound->sfxClips = SoundTable::Clips(table->names.sfxClips);
    }
}

void BuildPools(engine::GameObject* root) {
    const auto* table = engine::FindData<PoolTable>();
    // Both poolers are created even when there is no table, so code that looks for them finds
    // them; their pool lists are then left untouched.
    auto* units = engine::GameObject::Create("ObjectPooler", root)->AddComponent<ObjectPooler>();
    auto* effects = engine::GameObject::Create("ObjectFastPooler", root)->AddComponent<ObjectFastPooler>();
    if (table) {
        units->pools = table->records.unitPool;
        effects->pools = table->records.effectPool;
    }
}

// The banner's animations: "Down" shows its frame, "Up" hides it again.
class BannerShow final : public engine::StateMachineBehaviour {
  public:
    // One class serves both states, with the flag telling which. The frame is held by a handle, so
    // entering a state after the frame is gone does nothing.
    BannerShow(engine::GameObject* frame, bool show) : frame_(frame), show_(show) {}
    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override {
        if (engine::GameObject* f = frame_.get()) f->SetActive(show_);
    }

  private:
    engine::Ref<engine::GameObject> frame_;
    bool show_;
};

}  // namespace

// Puts the record into the engine's data store, where Settings() looks for it.
void LoadAppManagerSettings(engine::Engine& e) {
    e.data().Emplace<AppManagerSettings>(ReadContentRecord<AppManagerSettings::Values>("app_manager.json"));
}

engine::GameObject* BuildAppManager() {
    engine::GameObject* root = engine::GameObject::Create("GameManager");
    auto* manager = root->AddComponent<GameManager>();
    manager->playerData = PlayerData::Instance();
    manager->stageData = StageData::Instance();
    manager->herosData = HerosData::Instance();
    manager->localization = Localization::Instance();
    manager->SDKUser = engine::FindData<SDKUserSObj>();
    // Runs after the data references are set and before the services and overlays are built, so
    // the hook can read or replace the former but won't find the waiting overlay yet.
    GameHooks::Get().fillAppManager(*manager);

    BuildPools(root);
    BuildSoundService(root);
    BuildFadeOverlay(root);
    // The root is passed twice: as the popup's parent and as the object that receives OnQuit.
    BuildQuitPopup(root, root);
    manager->waitUI = BuildWaitOverlay(root);
    return root;
}

engine::GameObject* BuildTopBanner() {
    const auto& settings = Settings();
    // A canvas of its own, outside the app manager's tree. With the default orders it lies above
    // the fade, so a message stays readable while the screen is black.
    engine::GameObject* canvas = engine::CreateCanvas("TopPopup", settings.bannerSortingOrder);
    auto* banner = canvas->AddComponent<TopPopupManager>();
    auto* animator = canvas->AddComponent<engine::Animator>();
    banner->animator = animator;

    engine::GameObject* frame = engine::CreateUIObject("Frame", canvas);
    engine::RectTransform* rt = engine::GetRectTransform(frame);
    // Both anchors lie on the top edge, so the banner spans the full width. With the pivot at its
    // top centre, the height (120 by default) extends downwards from the screen's edge.
    rt->SetAnchors({0, 1}, {1, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({0, settings.bannerHeight});
    rt->SetAnchoredPosition({0, 0});
    frame->AddComponent<engine::Image>()->sprite = engine::Sprite("top_banner");
    engine::GameObject* message = engine::CreateUIObject("Message", frame);
    Stretch(message);
    banner->context = Label(message, 30);
    banner->mainFrameUI = frame;
    // The names must match the animator states that get played, since entering those states is
    // what shows and hides the frame.
    animator->AddBehaviour<BannerShow>("Down", frame, true);
    animator->AddBehaviour<BannerShow>("Up", frame, false);
    return canvas;
}
