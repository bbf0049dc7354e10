// One durable setter of the encrypted preference store (the game's default mode and, for comparison, with a
// disk flush per write), the setter over a bare SQLite insert of the same shape, and AES-128-CBC over a
// 64 KiB text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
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

// The reference: a bare SQLite insert of the same shape as the encrypted setter's (a 32-byte key, a 33-byte
// value: nonce, kind and int, tag), into the same table, with the same journal and sync mode, through a
// prepared statement. Both run interleaved in one loop, so a busy machine slows both alike; the ratio
// counter is the setter's time over the bare insert's.
class BareInsert {
  public:
    explicit BareInsert(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) return;
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE TABLE prefs(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1,
                           SQLITE_PREPARE_PERSISTENT, &put_, nullptr);
    }
    ~BareInsert() {
        sqlite3_finalize(put_);
        sqlite3_close_v2(db_);
    }
    bool ok() const { return put_ != nullptr; }
    bool Put(int i) {
        uint8_t key[32], value[33];
        std::fill(std::begin(key), std::end(key), static_cast<uint8_t>(i % 2));
        std::fill(std::begin(value), std::end(value), static_cast<uint8_t>(i));
        sqlite3_bind_blob(put_, 1, key, sizeof key, SQLITE_TRANSIENT);
        sqlite3_bind_blob(put_, 2, value, sizeof value, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(put_);
        sqlite3_reset(put_);
        sqlite3_clear_bindings(put_);
        return rc == SQLITE_DONE;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
};

void BM_EncryptedStoreSetIntOverBareInsert(benchmark::State& state) {
    BenchStore bench(false);
    std::string pattern = (std::filesystem::current_path() / "bench-bare-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || !bench.store) {
        state.SkipWithError("cannot open the stores");
        return;
    }
    const std::filesystem::path dir = pattern;
    {
        BareInsert bare(dir / "bare.db");
        if (!bare.ok()) state.SkipWithError("cannot prepare the bare insert");
        using Clock = std::chrono::steady_clock;
        Clock::duration setter{}, reference{};
        int32_t i = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            bench.store->SetInt(i % 2 ? "PlayerGold" : "PlayerCristal", i);
            const auto t1 = Clock::now();
            bare.Put(i);
            const auto t2 = Clock::now();
            setter += t1 - t0;
            reference += t2 - t1;
            ++i;
        }
        if (reference.count() > 0)
            state.counters["ratio"] =
                static_cast<double>(setter.count()) / static_cast<double>(reference.count());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_EncryptedStoreSetIntOverBareInsert)->UseRealTime();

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
