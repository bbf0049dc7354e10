#pragma once
// Saves that belong together (a stage change: stage, wave, progress and board) go into the encrypted store
// as one change, so that a kill or a power cut in the middle keeps all of them or none of them.
#include <functional>

// Runs `saves` as one change of the encrypted store. A call inside another joins the outer change. When the
// store cannot group changes at the moment, the saves are written one by one all the same (and logged):
// losing them would be worse than a mixed save.
void SaveTogether(const std::function<void()>& saves);
