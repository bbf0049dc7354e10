/*
 * Shows one message at a time on a banner shared per engine. Popup starts the Drop coroutine or,
 * while isActive is set, adds the message to buffers. Update passes on a waiting message once Drop
 * has cleared the flag.
 */
#include "foundation/top_popup_manager.h"

#include "foundation/engine_local.h"

namespace {
struct BannerState {
    engine::Ref<TopPopupManager> instance;
};
}  // namespace

TopPopupManager* TopPopupManager::Instance() {
    auto& stored = PerEngine<BannerState>().instance;
    // A banner already being destroyed counts as gone, so a new search replaces it.
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<TopPopupManager>();
    return stored.get();
}

void TopPopupManager::Awake() {
    TopPopupManager* live = Instance();
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    engine::DontDestroyOnLoad(gameObject());
}

void TopPopupManager::Start() {
    if (engine::GameObject* frame = mainFrameUI.get()) frame->SetActive(false);
}

void TopPopupManager::Update() {
    if (buffers.empty() || isActive) return;
    // The text is copied because pop_back destroys the stored string.
    std::string message = buffers.back();
    buffers.pop_back();
    Popup(message, 3.0f);
}

void TopPopupManager::Popup(std::string_view message, float delaySec) {
    if (isActive) {
        buffers.emplace_back(message);
        return;
    }
    if (engine::Text* text = context.get()) text->text = std::string(message);
    StartCoroutine(Drop(delaySec));
}

engine::Routine TopPopupManager::Drop(float delaySec) {
    isActive = true;
    if (engine::Animator* a = animator.get()) a->SetTrigger("Down");
    co_await engine::WaitForSeconds(delaySec);
    if (engine::Animator* a = animator.get()) a->SetTrigger("Up");
    isActive = false;
}
