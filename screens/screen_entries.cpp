#include "screens/screen_entries.h"

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "combat/hero_controll.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"
#include "screens/box_data.h"
#include "screens/open_box.h"

using ref_widgets::Show;

BoxInfoManager::BoxInfoManager() {
    RegisterMessage("OnOpen", &BoxInfoManager::OnOpen);
    RegisterMessage("OnClose", &BoxInfoManager::OnClose);
}

void BoxInfoManager::Awake() {
    if (!herosData) herosData = HerosData::Instance();
}

void BoxInfoManager::Update() {
    GameManager::UpdateBackKey(gameObject(), nullptr);
}

void BoxInfoManager::Open(HeroControll* tile) {
    gameObject()->SetActive(true);
    Set(tile);
}

void BoxInfoManager::Open(std::string_view boxKey) {
    gameObject()->SetActive(true);
    box = nullptr;
    boxKey_.clear();
    SetBoxImage(boxKey);
    Show(openButton, false);
    // A popup shown by key only would keep its template texts: the rows are filled here too.
    SetContents();
}

void BoxInfoManager::Set(HeroControll* boxControll) {
    box = boxControll;
    boxKey_ = boxControll ? boxControll->key : std::string();
    SetBoxImage(boxKey_);
    Show(openButton, true);
    SetContents();
    // The rows stand Box1 at the bottom to Box6 at the top, so that these values bring each into view.
    std::optional<float> scroll;
    if (boxKey_ == "Box1" || boxKey_ == "Box2")
        scroll = 0.0f;
    else if (boxKey_ == "Box3")
        scroll = 0.33f;
    else if (boxKey_ == "Box4")
        scroll = 0.66f;
    else if (boxKey_ == "Box5" || boxKey_ == "Box6")
        scroll = 1.0f;
    if (engine::Scrollbar* bar = scrollbar.get(); bar && scroll) bar->SetValue(*scroll);
}

void BoxInfoManager::OnOpen() {
    HeroControll* tile = box.get();
    const std::string key = boxKey_;
    // Forgotten before anything else: a second press opens nothing.
    box = nullptr;
    boxKey_.clear();
    BlockManager* board = blockManager ? blockManager.get() : BlockManager::instance();
    // The figure may have merged or gone back to the pool, and even stand for another tile by now.
    const int index = tile && board && !key.empty() ? board->GetBlockIndex(tile) : -1;
    if (index < 0 || tile->key != key || !tile::IsBox(tile::Unlocked(tile->blockValue))) {
        OnClose();
        return;
    }
    board->removePos = index;
    board->Clear(tile);
    // The board is saved as after a move, so that the opened box does not come back with a restored board.
    board->isMoveBlock = true;
    OnClose();
    if (OpenBoxUI* reveal = OpenBoxUI::Instance()) reveal->Open(key);
}

void BoxInfoManager::OnClose() {
    gameObject()->SetActive(false);
}

void BoxInfoManager::SetBoxImage(std::string_view key) {
    engine::Image* image = boxImage.get();
    if (!image) return;
    const HerosData* heroes = herosData ? herosData : HerosData::Instance();
    const engine::Sprite* picture = heroes ? heroes->FindCardSprite(key) : nullptr;
    // A box without a card picture (the research board's magic box) shows the box as the reveal draws it.
    image->sprite = picture       ? *picture
                    : key.empty() ? engine::Sprite()
                                  : engine::Sprite("box_" + std::string(key));
    // A picture drawn as a placeholder names the box.
    const BoxData* boxes = BoxData::Instance();
    const SBoxDB* row = boxes ? boxes->FindByKey(key) : nullptr;
    image->label = row ? row->Name : std::string(key);
}

void BoxInfoManager::SetContents() {
    for (const auto& ref : boxContents)
        if (BoxContent* row = ref.get()) row->Set();
}
