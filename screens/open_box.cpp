#include "screens/open_box.h"

namespace {
struct OpenBoxState {
    bool isPlay = false;
};
}  // namespace

bool& OpenBoxManager::isPlay() {
    return PerEngine<OpenBoxState>().isPlay;
}

void OpenBoxUI::OpenItem(std::string_view, int, std::string_view) {}
