/*
 * Shows and hides a popup by switching its frame, while the component's own object stays as it is.
 * The constructor registers the handlers by name, Start hides the frame, and OnOpen refreshes the
 * texts before the frame appears, so a changed string table or index takes effect at the next
 * opening.
 */
#include "foundation/popup_manager.h"

#include "foundation/localization.h"

PopupManager::PopupManager() {
    RegisterMessage("OnOpen", &PopupManager::OnOpen);
    RegisterMessage("OnClose", &PopupManager::OnClose);
    RegisterMessage("DoSelect", &PopupManager::DoSelect);
    RegisterMessage("Refresh", &PopupManager::Refresh);
}

void PopupManager::Start() {
    if (!animator) animator = GetComponent<engine::Animator>();
    if (engine::GameObject* frame = frameRect.get()) frame->SetActive(false);
    isInit = true;
}

void PopupManager::OnEnable() {
    // Start sets isInit after it has looked up the animator, so an enable that comes earlier plays
    // no animation.
    if (!isInit) return;
    if (engine::Animator* a = animator.get()) a->Play("Popup");
}

void PopupManager::Refresh() {
    const Localization* table = Localization::Instance();
    if (!table) return;
    auto set = [](const engine::Ref<engine::Text>& widget, std::string text) {
        if (engine::Text* t = widget.get()) t->text = std::move(text);
    };
    set(titleText, ToUpperInvariant(table->GetString(titleIndex)));
    set(contentText, table->GetString(contentIndex));
    set(okButtonText, table->GetString(45));
    set(noButtonText, table->GetString(44));
}

void PopupManager::OnOpen() {
    Refresh();
    if (engine::GameObject* frame = frameRect.get()) frame->SetActive(true);
}

void PopupManager::OnClose() {
    if (engine::GameObject* frame = frameRect.get()) frame->SetActive(false);
}
