// The platform server's seed files: an input is the file's text, loaded into a store holding app 1 and one
// ranking period. What must hold:
// - a file the loader refuses leaves the store byte-for-byte as it was, and names what is wrong;
// - no file gets past the loader's checks to fail in the store (the store is sound);
// - a file it takes loads again: keyed content is replaced, the rest added once more.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/platform_store.h"

namespace {

fuzzstore::Stores& Stores() {
    static fuzzstore::Stores stores;
    return stores;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Stores();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::Store& store = Stores().Fresh();
    platform::SeedCounts first;
    try {
        first = platform::Seed(store, text, fuzzstore::kNowMs);
    } catch (const platform::StoreError& e) {
        std::fprintf(stderr, "store failed: %s\n", e.what());
        FUZZ_CHECK(!"a seed file made the store fail");
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string_view(e.what()).size() > 0);
        FUZZ_CHECK(fuzzstore::Dump(store) == Stores().templateDump());
        return 0;
    }
    try {
        const platform::SeedCounts again = platform::Seed(store, text, fuzzstore::kNowMs);
        FUZZ_CHECK(again.Summary() == first.Summary());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "second load failed: %s\n", e.what());
        FUZZ_CHECK(!"a seed file taken once is refused the second time");
    }
    return 0;
}
