#include "screens/screen_entries.h"

#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"

void BoxInfoManager::Open(HeroControll*) {}
void BoxInfoManager::Open(std::string_view) {}
void HerosDecManager::Open(StageMode stageMode, int stage, int wave) {
    mode = stageMode;
    stageIndex = stage;
    waveIndex = wave;
    int squad = -1;
    switch (stageMode) {
        case StageMode::IdleBattle:
            squad = 0;
            break;
        case StageMode::StageBattle:
            squad = 1;
            break;
        case StageMode::ArenaBattle:
            squad = 2;
            break;
        default:
            break;
    }
    // Naming a squad makes it the selected one.
    if (PlayerData* player = PlayerData::Instance(); player && squad >= 0) player->GetDec(squad);
}

void HeroInfoUI::Open(std::string_view, CardControll*, bool) {}

void ShopManager::Open(ShopType type) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
    kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "Shop", EnumName(type));
}

void CardControll::SetBack(int) {}
void CardControll::Set(std::string_view cardKey, int cardCost, bool) {
    key = std::string(cardKey);
    cost = cardCost;
}
void CardControll::SetReward(std::string_view, int, bool) {}
void CardControll::SetCount(int) {}
