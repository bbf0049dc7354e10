#include "screens/open_box.h"

#include <algorithm>

#include "foundation/inven_data.h"
#include "screens/box_data.h"

namespace {
struct OpenBoxState {
    bool isPlay = false;
};
}  // namespace

bool& OpenBoxManager::isPlay() {
    return PerEngine<OpenBoxState>().isPlay;
}

void OpenBoxUI::OpenItem(std::string_view itemKey, int itemCount, std::string_view info) {
    const std::string key = itemKey == "Gem" ? std::string("Cristal") : std::string(itemKey);
    const BoxData* boxes = BoxData::Instance();
    const bool isBox = boxes && std::any_of(boxes->boxDB.begin(), boxes->boxDB.end(),
                                            [&](const SBoxDB& box) { return box.Key == key; });
    // Scaffolding: the box reveal screen that opens a box comes with the box screens.
    if (isBox) return;
    InvenData::Add(key, itemCount, info);
}

void OpenBoxUI::Open(int uniqID, int itemCount) {
    const BoxData* boxes = BoxData::Instance();
    if (!boxes) return;
    for (const SBoxDB& box : boxes->boxDB)
        if (box.UniqID == uniqID) {
            OpenItem(box.Key, itemCount, "");
            return;
        }
}
