/*
 * Wraps dlopen and dlsym, turning a failure into null plus text; `why` and `missing` stay
 * untouched on success.
 */
#include "engine/core/shared_library.h"

#include <dlfcn.h>

namespace engine {

void* OpenLibrary(const char* file, std::string& why) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror may itself return null.
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + file;
    }
    return lib;
}

void* FindSymbol(void* lib, const char* symbol, std::string& missing) {
    void* fn = dlsym(lib, symbol);
    if (!fn) missing = symbol;
    return fn;
}

}  // namespace engine
