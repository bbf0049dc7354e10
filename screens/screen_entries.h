#pragma once
// Entry points of the menu screens that battle modes and the board call. Scaffolding: the box info popup
// comes with its screen; what the callers rely on is built here. The shop is its own header, included here.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/extension_methods.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"
#include "screens/shop_manager.h"

class HeroControll;
class CardControll;

class BoxInfoManager : public MonoSingleton<BoxInfoManager> {
  public:
    // Virtual so that a test can stand in for the popup.
    virtual void Open(HeroControll* box);
    void Open(std::string_view boxKey);
};
