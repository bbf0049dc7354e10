#include "screens/screen_entries.h"

void BoxInfoManager::Open(HeroControll*) {}
void BoxInfoManager::Open(std::string_view) {}
void HerosDecManager::Open(StageMode, int, int) {}
void HeroInfoUI::Open(std::string_view, CardControll*, bool) {}
void ShopManager::Open(ShopType) {}

void CardControll::SetBack(int) {}
void CardControll::Set(std::string_view cardKey, int cardCost, bool) {
    key = std::string(cardKey);
    cost = cardCost;
}
void CardControll::SetReward(std::string_view, int, bool) {}
void CardControll::SetCount(int) {}
