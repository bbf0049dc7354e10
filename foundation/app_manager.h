#pragma once
// The app manager's object and everything that lives below it, built by the first scene (and by tests)
// so that both use the same hierarchy. Numbers and names come from data/app_manager.json.
#include <string>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"

class AppManagerSettings : public engine::DataObject {
  public:
    struct Values {
        int quitPopupTitleRow = 0;
        int quitPopupContentRow = 0;
        int fadeSortingOrder = 1000;
        int waitSortingOrder = 990;
        int popupSortingOrder = 980;
        int bannerSortingOrder = 1010;
        float bannerHeight = 120.0f;
        static constexpr auto Fields() {
            using R = Values;
            return std::tuple{engine::Field("quitPopupTitleRow", &R::quitPopupTitleRow),
                              engine::Field("quitPopupContentRow", &R::quitPopupContentRow),
                              engine::Field("fadeSortingOrder", &R::fadeSortingOrder),
                              engine::Field("waitSortingOrder", &R::waitSortingOrder),
                              engine::Field("popupSortingOrder", &R::popupSortingOrder),
                              engine::Field("bannerSortingOrder", &R::bannerSortingOrder),
                              engine::Field("bannerHeight", &R::bannerHeight)};
        }
    };
    explicit AppManagerSettings(Values v) : values(v) {}
    Values values;
};

void LoadAppManagerSettings(engine::Engine& e);

// "GameManager" with the app manager, the unit and effect pools, the sound service with its music and
// effect sources, the fade overlay (shown black, clearing once the unit pool is filled), the quit popup
// and the hidden waiting overlay. Returns the root.
engine::GameObject* BuildAppManager();
// "TopPopup": the top banner, which marks itself to survive scene changes.
engine::GameObject* BuildTopBanner();
