#pragma once
// The talk window every scene that shows dialogue events carries: the speech line, the information and
// yes/no panel with its pictures, on a canvas of its own.
class TalkManager;

// Builds the manager and its window (hidden) drawn at `sortingOrder`.
TalkManager* BuildTalkWindow(int sortingOrder);
