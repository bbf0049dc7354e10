// One durable setter of the encrypted preference store (the game's default mode and, for comparison, with a
// disk flush per write), and AES-128-CBC over a 64 KiB text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/codec/crypto.h"
#include "engine/storage/preference_store.h"

namespace {

// A store file on the real disk next to the working folder, so flushes cost what they cost.
class BenchStore {
  public:
    explicit BenchStore(bool flushEveryWrite) {
        std::string pattern = (std::filesystem::current_path() / "bench-store-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        auto options = engine::PreferenceStoreOptions::Encrypted("bench-secret-0123456789abcdefghij");
        options.flushEveryWrite = flushEveryWrite;
        auto r = engine::SqlitePreferenceStore::Open(dir_ / "prefs.db", options);
        if (r) store = std::move(*r);
    }
    ~BenchStore() {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::unique_ptr<engine::SqlitePreferenceStore> store;

  private:
    std::filesystem::path dir_;
};

void StoreSetter(benchmark::State& state, bool flushEveryWrite) {
    BenchStore bench(flushEveryWrite);
    if (!bench.store) {
        state.SkipWithError("cannot open the store");
        return;
    }
    int32_t i = 0;
    for (auto _ : state) {
        // A few keys, as the game rewrites its currencies.
        if (!bench.store->SetInt(i % 2 ? "PlayerGold" : "PlayerCristal", i)) {
            state.SkipWithError("setter failed");
            break;
        }
        ++i;
    }
}

void BM_EncryptedStoreSetInt(benchmark::State& state) {
    StoreSetter(state, false);
}
void BM_EncryptedStoreSetIntFlushEveryWrite(benchmark::State& state) {
    StoreSetter(state, true);
}
BENCHMARK(BM_EncryptedStoreSetInt)->UseRealTime();
BENCHMARK(BM_EncryptedStoreSetIntFlushEveryWrite)->UseRealTime();

const engine::Bytes kKey(16, 0x2b), kIv(16, 0x01);

void BM_Aes128CbcEncrypt64KiB(benchmark::State& state) {
    const engine::Bytes text(64 * 1024, 'a');
    for (auto _ : state) {
        auto out = engine::Aes128CbcEncrypt(kKey, kIv, text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Aes128CbcEncrypt64KiB);

void BM_Aes128CbcDecrypt64KiB(benchmark::State& state) {
    const engine::Bytes cipher = *engine::Aes128CbcEncrypt(kKey, kIv, engine::Bytes(64 * 1024, 'a'));
    for (auto _ : state) {
        auto out = engine::Aes128CbcDecrypt(kKey, kIv, cipher);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cipher.size()));
}
BENCHMARK(BM_Aes128CbcDecrypt64KiB);

}  // namespace

BENCHMARK_MAIN();
