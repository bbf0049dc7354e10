/*
 * Surplus events are dropped on showing: with 3 needed and 5 counted, the count restarts at 0.
 */
#include "kits/rate_prompt.h"

namespace kits {

bool LocalRatePrompt::ShowIfDue() {
    if (events_ < eventsNeeded_) return false;
    events_ = 0;
    ++shown_;
    return true;
}

}  // namespace kits
