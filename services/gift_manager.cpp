/*
 * Empties the inbox one entry at a time. Poll() runs for the component's life: it shows or hides
 * the gift button and starts ShowMessage() for a waiting message, while a press of the button
 * starts OpenFirstGift(). Both routines fill the same window and then wait until it is hidden, by
 * its close button or the back key, before they go on. The flags isMessage and opening_ keep each
 * routine from running twice.
 */
#include "services/gift_manager.h"

#include "foundation/game_manager.h"
#include "screens/open_box.h"
#include "services/gift_data.h"
#include "services/ui_parts.h"

GiftManager::GiftManager() {
    RegisterMessage("OpenGift", &GiftManager::OpenGift);
}

GiftData* GiftManager::Inbox() const {
    return giftData ? giftData : GiftData::Instance();
}

bool GiftManager::WindowShown() const {
    const engine::GameObject* window = messageUI.get();
    return window && window->activeSelf();
}

void GiftManager::Start() {
    // Hidden until the first poll, a second later, finds a gift.
    if (engine::GameObject* button = giftButton.get()) button->SetActive(false);
    StartCoroutine(Poll());
}

void GiftManager::Update() {
    if (WindowShown()) GameManager::UpdateBackKey(messageUI.get(), nullptr);
}

engine::Routine GiftManager::Poll() {
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        GiftData* inbox = Inbox();
        // No inbox yet: the button stays as it is and the next second asks again.
        if (!inbox) continue;
        if (engine::GameObject* button = giftButton.get()) button->SetActive(!inbox->gifts.empty());
        if (!inbox->messages.empty() && !isMessage) {
            // Set before the routine starts, so a later poll cannot start a second one for the
            // same message; ShowMessage() clears it at its end.
            isMessage = true;
            StartCoroutine(ShowMessage());
        }
    }
}

engine::Routine GiftManager::ShowMessage() {
    isMessage = true;
    GiftData* inbox = Inbox();
    if (!inbox || inbox->messages.empty()) {
        isMessage = false;
        co_return;
    }
    const std::string title = inbox->messages.front().title;
    if (engine::Text* t = titleText.get()) t->text = title;
    if (engine::Text* t = contextText.get()) t->text = inbox->messages.front().context;
    // A message without a title never opens the window: it is taken out at once. With no window
    // the wait below ends immediately too, since WindowShown() is then false.
    if (!title.empty()) {
        if (engine::GameObject* window = messageUI.get()) window->SetActive(true);
        co_await engine::WaitWhile([this] { return WindowShown(); });
    }
    // Only this routine takes messages out, one at a time: the first is still the one shown.
    if (!inbox->messages.empty()) inbox->messages.erase(inbox->messages.begin());
    isMessage = false;
}

void GiftManager::OpenGift() {
    GiftData* inbox = Inbox();
    if (opening_ || !inbox || inbox->gifts.empty()) return;
    StartCoroutine(OpenFirstGift());
}

engine::Routine GiftManager::OpenFirstGift() {
    opening_ = true;
    GiftData* inbox = Inbox();
    // A copy, because the reason below needs it after waits in which the inbox can change.
    const std::string title = inbox->gifts.front().title;
    if (engine::Text* t = titleText.get()) t->text = title;
    if (engine::Text* t = contextText.get()) t->text = inbox->gifts.front().context;
    if (!title.empty()) {
        if (engine::GameObject* window = messageUI.get()) window->SetActive(true);
        co_await engine::WaitWhile([this] { return WindowShown(); });
    }
    // Only this routine takes gifts and their items out, and only one runs: the first gift is this one.
    const std::string reason = "선물:" + title;
    while (!inbox->gifts.empty() && !inbox->gifts.front().items.empty()) {
        // Lets the popup of the item before finish, so the rewards come one after another.
        co_await engine::WaitWhile([] { return OpenBoxManager::isPlay(); });
        // Fetched anew after each wait: a gift added meanwhile can move the vector's storage, and
        // a reference kept from before would dangle.
        std::vector<Item>& items = inbox->gifts.front().items;
        const Item item = items.front();
        // Taken out before OpenItem() and with no wait between, so a routine stopped at a wait
        // leaves only ungranted items in the gift. The copy above outlives the erase.
        items.erase(items.begin());
        OpenBoxUI::Instance()->OpenItem(item.key, item.amount, reason);
        co_await engine::NextFrame();
    }
    if (!inbox->gifts.empty()) inbox->gifts.erase(inbox->gifts.begin());
    opening_ = false;
}

GiftManager* BuildGiftManager(engine::GameObject* canvas, engine::Button* giftButton) {
    const engine::Rect screen{0, 0, static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height())};
    auto* manager = canvas->AddComponent<GiftManager>();
    if (giftButton) {
        giftButton->onClick.AddMessageListener(canvas, "OpenGift");
        manager->giftButton = giftButton->gameObject();
    }

    // On a screen 1080 wide the window is 960 wide at x 60, and the close button starts at 960 / 2
    // - 80 = 400, which centres its 160.
    engine::GameObject* window =
        ui_parts::Box("MessageWindow", canvas, {60, screen.height * 0.35f, screen.width - 120, 400});
    window->AddComponent<engine::Image>()->sprite = engine::Sprite("popup_message");
    engine::GameObject* titleBox = ui_parts::Box("Title", window, {20, 300, screen.width - 160, 80});
    manager->titleText = ui_parts::Label(titleBox, "", 30, engine::TextAlign::MiddleCenter);
    engine::GameObject* contextBox = ui_parts::Box("Context", window, {20, 90, screen.width - 160, 200});
    manager->contextText = ui_parts::Label(contextBox, "", 24, engine::TextAlign::UpperLeft);
    engine::Button* close =
        ui_parts::Button("Close", window, {(screen.width - 120) / 2 - 80, 16, 160, 60}, "OK");
    engine::Ref<engine::GameObject> hide(window);
    // Hiding the window is all it does: that ends the wait of the routine showing the text.
    close->onClick.AddListener([hide] {
        if (engine::GameObject* w = hide.get()) w->SetActive(false);
    });
    window->SetActive(false);
    manager->messageUI = window;
    return manager;
}

GiftManager* BuildGiftManager(engine::GameObject* canvas) {
    const auto width = static_cast<float>(engine::Screen::width());
    const auto height = static_cast<float>(engine::Screen::height());
    // The button ends 8 short of the right edge (158 - 150) and of the top (42 - 34).
    return BuildGiftManager(
        canvas,
        ui_parts::Button("GiftButton", canvas, {width - 158, height - 42, 150, 34}, "Gift", "btn_gift"));
}
