// The lists the game keeps as texts and reads back at start: the squads ("PlayerDecs"), the inventory, the
// stage and quest records, the dialogue events seen ("TalkStats"), the reward queue ("OpenRewardList"), the
// friend list, and the wave battle's records in the file "resource.008". The first byte picks the list, the
// rest is its stored text. What must hold:
// - a text the loader cannot read in full is kept aside byte for byte (key + ".unreadable" in the store, the
//   file + ".unreadable" beside it), so the next save loses nothing;
// - what the loader read, saved, reads back without being kept aside, and saving that again writes the very
//   same text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "arena/friend_data.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "foundation/unreadable_value.h"
#include "modes/wave_data.h"
#include "screens/box_data.h"
#include "screens/talk_manager.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using fuzzgame::MapStore;

struct StoredList {
    const char* key;
    std::function<void()> load, save;
};

const StoredList kLists[] = {
    {"PlayerDecs", [] { PlayerData::Instance()->LoadDecs(); }, [] { PlayerData::Instance()->SaveDecs(); }},
    {"Inventory", [] { InvenData::Load(); }, [] { InvenData::Save(); }},
    {"StageStats", [] { StageData::Instance()->Load(); }, [] { StageData::Instance()->Save(); }},
    {"QuestStats", [] { StageData::Instance()->Load(); }, [] { StageData::Instance()->Save(); }},
    {"TalkStats", [] { TalkManager::Instance()->Load(); }, [] { TalkManager::Instance()->Save(); }},
    {BoxData::kQueueKey, [] { BoxData::Instance()->LoadRewardList(); },
     [] { BoxData::Instance()->SaveRewardList(); }},
    {FriendData::kSaveKey, [] { FriendData::Instance()->LoadList(); },
     [] { FriendData::Instance()->SaveList(); }},
};
constexpr size_t kListCount = std::size(kLists);

struct Fixture : fuzzgame::GameOnMapStore {
    Fixture() : GameOnMapStore("fuzz-lists") {
        FUZZ_CHECK(PlayerData::Instance() && StageData::Instance() && BoxData::Instance() &&
                   FriendData::Instance() && WaveData::Instance() && TalkManager::Instance());
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void InStore(Fixture& f, const StoredList& list, const std::string& text) {
    const std::string aside = UnreadableKey(list.key);
    f.store->Reset(f.baseline);
    FUZZ_CHECK(f.store->SetString(list.key, text));
    list.load();
    if (f.store->HasKey(aside)) FUZZ_CHECK(f.store->GetString(aside) == text);

    // The key goes first, so that a list with nothing to save leaves no old text behind.
    f.store->DeleteKey(list.key);
    list.save();
    const std::string once = f.store->GetString(list.key);
    f.store->DeleteKey(aside);
    list.load();
    FUZZ_CHECK(!f.store->HasKey(aside));
    f.store->DeleteKey(list.key);
    list.save();
    FUZZ_CHECK(f.store->GetString(list.key) == once);
}

void InFile(Fixture& f, const std::string& text) {
    f.store->Reset(f.baseline);
    const fs::path path = WaveData::StatesFilePath();
    fs::path aside = path;
    aside += ".unreadable";
    std::error_code ec;
    fs::remove(aside, ec);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        FUZZ_CHECK(out.good());
    }
    WaveData& waves = *WaveData::Instance();
    waves.Load();
    if (auto kept = fuzzgame::FileText(aside)) FUZZ_CHECK(*kept == text);

    fs::remove(path, ec);
    waves.Save();
    const std::optional<std::string> once = fuzzgame::FileText(path);
    fs::remove(aside, ec);
    waves.Load();
    FUZZ_CHECK(!fuzzgame::FileText(aside));
    fs::remove(path, ec);
    waves.Save();
    FUZZ_CHECK(fuzzgame::FileText(path) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Fixture& f = Get();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t which = data[0] % (kListCount + 1);
    if (which == kListCount)
        InFile(f, text);
    else
        InStore(f, kLists[which], text);
    return 0;
}
