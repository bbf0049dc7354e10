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

bool TalkManager::DoEvent(int /*key*/, bool /*isNoCheck*/) {
    if (isPlay()) return false;
    // A completed event (unless isNoCheck) and an event without dialogue rows start nothing and answer
    // true; no event has rows until the dialogue table exists.
    return true;
}

bool TalkManager::DoPopup(int key) {
    if (isPlay()) return false;
    LoadByKey(key);
    return true;
}

bool TalkManager::DoSelect(int key, engine::GameObject* /*obj*/, std::string_view /*eventName*/) {
    if (isPlay()) return false;
    return LoadByKey(key);
}

void TalkManager::DoClose() {
    isPlay() = false;
}

bool TalkManager::LoadByKey(int key) {
    talkKey = key;
    return false;
}

bool TalkManager::IsCompleted(int key) const {
    return std::find(completedEvents.begin(), completedEvents.end(), key) != completedEvents.end();
}

void TalkManager::Talk(std::string_view) {}
