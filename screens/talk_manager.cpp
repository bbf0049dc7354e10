#include "screens/talk_manager.h"

#include <algorithm>

namespace {
struct TalkState {
    bool isPlay = false;
};
}  // namespace

bool& TalkManager::isPlay() {
    return PerEngine<TalkState>().isPlay;
}

bool TalkManager::DoEvent(int key, bool isNoCheck) {
    if (isPlay()) return false;
    if (!isNoCheck && IsCompleted(key)) return true;
    return true;  // no dialogue rows exist yet for any event
}

bool TalkManager::IsCompleted(int key) const {
    return std::find(completedEvents.begin(), completedEvents.end(), key) != completedEvents.end();
}

void TalkManager::Talk(std::string_view) {}
