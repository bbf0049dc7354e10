#pragma once
// A platform-server store for the fuzz programs: a template SQLite file made once (schema, app 1 with
// password "1234", one ranking period, and what `prepare` adds), copied afresh for every input so that
// each input meets the same store, and a dump of every table to see what an input changed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "servers/platform/seed.h"
#include "servers/platform/store.h"

namespace fuzzstore {

inline constexpr int64_t kNowMs = 1767657600000;  // 2026-01-06 00:00 UTC
inline constexpr const char* kBaseSeed = R"({"apps": [{"appid": 1, "password": "1234", "name": "Hero Merge"}],
    "periods": [{"appid": 1, "period": 20, "start": 1767571200, "seconds": 604800}]})";

std::string Dump(platform::Store& store);

class Stores {
  public:
    // `prepare` runs once on the template store.
    explicit Stores(const std::function<void(platform::Store&)>& prepare = {}) {
        // On a memory file system where there is one: the store is copied for every input.
        std::error_code ec;
        const std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/fuzz-platform-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        {
            auto store = platform::Store::Open("sqlite:" + (dir_ / "template.db").string());
            platform::Seed(*store, kBaseSeed, kNowMs);
            if (prepare) prepare(*store);
        }
        Fresh();
        template_ = Dump(*work_);  // closing the last connection folds the write-ahead log into the file
    }
    ~Stores() {
        work_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Every row of the template store (Dump below).
    const std::string& templateDump() const { return template_; }

    // A store as the template left it; the one handed out before is closed.
    platform::Store& Fresh() {
        work_.reset();
        const auto db = dir_ / "work.db";
        std::error_code ec;
        for (const char* side : {"-wal", "-shm"})
            std::filesystem::remove(db.string() + side, ec);
        std::filesystem::copy_file(dir_ / "template.db", db,
                                   std::filesystem::copy_options::overwrite_existing);
        work_ = platform::Store::Open("sqlite:" + db.string());
        return *work_;
    }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<platform::Store> work_;
    std::string template_;
};

// Every row of every table, each cell quoted as SQL writes it, in a fixed order.
inline std::string Dump(platform::Store& store) {
    auto tx = store.Begin(platform::Access::Read);
    const platform::Rows tables =
        tx->Run("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::string out;
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::string table = tables.Text(t, 0);
        const platform::Rows columns = tx->Run("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
        std::string cells = "''";
        for (size_t c = 0; c < columns.size(); ++c)
            cells += " || ',' || quote(\"" + columns.Text(c, 0) + "\")";
        const platform::Rows rows = tx->Run("SELECT " + cells + " FROM \"" + table + "\" ORDER BY 1");
        out += table + ":\n";
        for (size_t r = 0; r < rows.size(); ++r)
            out += rows.Text(r, 0) + "\n";
    }
    return out;
}

}  // namespace fuzzstore
