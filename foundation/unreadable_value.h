#pragma once
// A stored list that a loader cannot read (in full) would be lost at the next save, which writes the list
// anew. The loaders keep such a text straight in the store under the key + ".unreadable" first, and log it.
#include <string>
#include <string_view>

std::string UnreadableKey(std::string_view key);
void KeepUnreadable(std::string_view key, std::string_view text);
