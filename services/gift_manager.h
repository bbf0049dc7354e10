#pragma once
// The inbox on the main menu: a poll every second shows the gift button while gifts wait and shows waiting
// messages one at a time in the message window; the gift button opens the oldest gift, first its text in
// the message window, then each item in the common reward popup in turn.
//
// A gift pays once: each item leaves the gift as it is granted, and the gift leaves the inbox after its
// last item, so neither a second press nor a scene change part-way grants anything twice.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

class GiftData;

class GiftManager : public engine::Component {
  public:
    GiftManager();

    GiftData* giftData = nullptr;  // the loaded inbox when not set
    engine::Ref<engine::GameObject> giftButton;
    engine::Ref<engine::GameObject> messageUI;  // its own close control hides it
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> contextText;
    bool isMessage = false;  // a message is being shown

    void Start() override;
    // The back key hides the message window as its close control does.
    void Update() override;
    // The gift button: nothing while a gift opens or when none waits.
    void OpenGift();
    bool isOpening() const { return opening_; }

  private:
    engine::Routine Poll();
    engine::Routine ShowMessage();
    engine::Routine OpenFirstGift();
    GiftData* Inbox() const;
    bool WindowShown() const;

    bool opening_ = false;
};

// The message window on `canvas`, and a GiftManager on `canvas` wired to it and to `giftButton` (wherever
// it lies), whose press opens the oldest gift.
GiftManager* BuildGiftManager(engine::GameObject* canvas, engine::Button* giftButton);
// The same with a gift button of its own at the top right of `canvas`.
GiftManager* BuildGiftManager(engine::GameObject* canvas);
