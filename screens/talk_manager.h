#pragma once
// The tutorial and dialogue event player. Scaffolding: the playing flag and the start gate the game
// relies on; the dialogue table, the steps and the completed events saved under "TalkStats" come with
// the dialogue events.
#include <string_view>
#include <vector>

#include "foundation/singletons.h"

class TalkManager : public MonoSingleton<TalkManager> {
  public:
    // True from the start of an event, popup, selection or challenge prompt until it closes.
    static bool& isPlay();

    std::vector<int> completedEvents;
    int talkKey = 0;  // the event last loaded

    // False while something plays; true without starting anything when the event has completed (unless
    // `isNoCheck`) or has no rows.
    bool DoEvent(int key, bool isNoCheck);
    void DoOpen(int key) { DoEvent(key, true); }
    // A popup: false while something plays, true when the event has no rows.
    bool DoPopup(int key);
    // A question whose OK sends `eventName` by name to `obj`: false while something plays or when the event
    // has no rows.
    bool DoSelect(int key, engine::GameObject* obj, std::string_view eventName);
    // Ends what plays, without completing it.
    void DoClose();
    // The event's rows become the current steps; false when it has none.
    bool LoadByKey(int key);
    bool IsCompleted(int key) const;
    // One speech line in the talk window.
    void Talk(std::string_view talk);
};
