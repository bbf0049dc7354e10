#pragma once
// Shared libraries opened at their first use rather than linked, so that a run that never needs one never
// loads it (and what it brings) at start.
#include <string>

namespace engine {

// Opens `file` (a name the loader searches for, or a path) and keeps it for the process: libraries of this
// kind start threads and exit handlers of their own, which unloading would leave pointing nowhere. Null,
// with the loader's reason in `why`, when it cannot be loaded.
void* OpenLibrary(const char* file, std::string& why);

// The function `symbol` of `lib`; null, named in `missing`, when the library has none.
void* FindSymbol(void* lib, const char* symbol, std::string& missing);

}  // namespace engine
