/*
 * Fills tables of SDL and SDL_ttf function pointers from their shared libraries, one table per
 * library. Each outcome, table or reason for failure, is kept in a function-local static, so a
 * failed load is not tried again. LoadSdl and LoadTtf report failure as null, while Sdl and Ttf
 * throw.
 */
#include "engine/desktop/sdl_library.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace engine {

namespace {

template <class Table>
using Loaded = std::pair<std::optional<Table>, std::string>;

// The functions of `Table` from `file`, each found by the symbol the list names.
#define ENGINE_FIND_FUNCTION(member, symbol) \
    t.member = reinterpret_cast<decltype(t.member)>(FindSymbol(lib, #symbol, missing));

template <class Table, class Fill>
Loaded<Table> LoadTable(const char* file, const char* what, Fill fill) {
    std::string why;
    void* lib = OpenLibrary(file, why);
    if (!lib) return {std::nullopt, why};
    std::string missing;
    Table t;
    fill(lib, t, missing);
    // One absent function rejects the whole table, so callers need no null check per member.
    if (!missing.empty()) return {std::nullopt, std::string(what) + " has no " + missing};
    return {t, ""};
}

template <class Table>
const Table* Found(const Loaded<Table>& loaded, std::string* why) {
    // Success overwrites the caller's string too, with an empty one.
    if (why) *why = loaded.second;
    return loaded.first ? &*loaded.first : nullptr;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string* why) {
    // The lambda's parameters must stay named lib, t and missing, because the macro expands to
    // code using those names.
    static const Loaded<SdlLibrary> loaded = LoadTable<SdlLibrary>(
        "libSDL2-2.0.so.0", "the SDL library",
        [](void* lib, SdlLibrary& t, std::string& missing) { ENGINE_SDL_FUNCTIONS(ENGINE_FIND_FUNCTION) });
    return Found(loaded, why);
}

const TtfLibrary* LoadTtf(std::string* why) {
    static const Loaded<TtfLibrary> loaded = LoadTable<TtfLibrary>(
        "libSDL2_ttf-2.0.so.0", "the SDL font library",
        [](void* lib, TtfLibrary& t, std::string& missing) { ENGINE_TTF_FUNCTIONS(ENGINE_FIND_FUNCTION) });
    return Found(loaded, why);
}

#undef ENGINE_FIND_FUNCTION

const SdlLibrary& Sdl() {
    // Later calls cost only a check of this pointer.
    static const SdlLibrary* const sdl = LoadSdl(nullptr);
    if (sdl) return *sdl;
    std::string why;
    // Loads nothing again; it only fetches the stored reason for the exception.
    LoadSdl(&why);
    throw std::runtime_error("cannot load SDL: " + why);
}

const TtfLibrary& Ttf() {
    static const TtfLibrary* const ttf = LoadTtf(nullptr);
    if (ttf) return *ttf;
    std::string why;
    LoadTtf(&why);
    throw std::runtime_error("cannot load SDL_ttf: " + why);
}

}  // namespace engine
