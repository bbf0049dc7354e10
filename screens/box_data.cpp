#include "screens/box_data.h"

const SBoxDB* BoxData::FindByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= boxDB.size()) return nullptr;
    return &boxDB[static_cast<size_t>(index)];
}
