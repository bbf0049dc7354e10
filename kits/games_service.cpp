/*
 * Plays the games service in process: sign-in, scores, friends, player stats and saved games, with
 * outcomes steered by flags and delays. Operations that answer through a callback post their work
 * to the dispatcher, and that work tests the sign-in when the answer is due. Saved games live in
 * slots_, with one current copy per name plus conflicting copies that the next open resolves.
 * Open, commit and delete build a changed map, write it with SaveFile and adopt it only if that
 * succeeds. An empty file_ means that saved games stay in memory.
 */
#include "kits/games_service.h"

#include <algorithm>
#include <system_error>

#include "engine/codec/crypto.h"
#include "engine/codec/json_record.h"
#include "engine/core/log.h"
#include "engine/storage/app_folders.h"

namespace kits {

namespace {

constexpr size_t kMaxNameBytes = 100;

// The limit counts bytes, not characters. Control characters are refused, while bytes from 0x80 up
// pass, so UTF-8 names work; without the unsigned cast a signed char would make those bytes
// negative and fail the first test.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// The file: every saved game with its bytes as Base64.
struct GameRecord {
    std::string name;
    std::string description;
    int64_t playedTimeMs = 0;
    int64_t lastModifiedUtcMicros = 0;
    std::string data;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("name", &GameRecord::name),
                          engine::Field("description", &GameRecord::description),
                          engine::Field("playedTimeMs", &GameRecord::playedTimeMs),
                          engine::Field("lastModifiedUtcMicros", &GameRecord::lastModifiedUtcMicros),
                          engine::Field("data", &GameRecord::data)};
    }
};
struct FileRecord {
    int version = 1;
    std::vector<GameRecord> games;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("version", &FileRecord::version),
                          engine::Field("games", &FileRecord::games)};
    }
};

SavedGame Unopened(const std::string& name) {
    SavedGame g;
    g.name = name;
    return g;
}

// Of two copies the longer played time wins; on a tie the one already kept stays.
bool Beats(const LocalGamesService::StoredGame& challenger, const LocalGamesService::StoredGame& kept) {
    return challenger.meta.playedTime > kept.meta.playedTime;
}

}  // namespace

std::filesystem::path SavedGamesFileIn(const engine::EngineConfig& config) {
    return engine::AppFolders::ForConfig(config).persistentDataPath() / "games_service_saves.json";
}

LocalGamesService::LocalGamesService(engine::Engine& engine, LocalGamesServiceOptions options)
    : engine_(engine),
      dispatcher_(Dispatcher::Of(engine)),
      nextName_(options.playerName.empty() ? "Player" : std::move(options.playerName)),
      nextId_(options.playerId.empty() ? "local-player" : std::move(options.playerId)),
      signInSucceeds_(options.signInSucceeds),
      delaySeconds_(options.delaySeconds),
      pickerSeconds_(options.pickerSeconds),
      file_(std::move(options.savedGamesFile)) {
    if (!file_.empty()) LoadFile();
}

// The delay is read when the work is posted, so changing it later does not move answers already on
// their way. Even with a delay of 0 the work waits for a later frame.
void LocalGamesService::Later(std::function<void()> work) {
    dispatcher_.Post(scope_, std::move(work), delaySeconds_);
}

bool LocalGamesService::Fails(Operation op) const {
    return (failing_ >> static_cast<int>(op)) & 1u;
}

void LocalGamesService::SetFails(Operation op, bool fails) {
    // Each operation owns one bit: value 2 uses mask 4. Values must stay below 32, because a
    // longer shift of a 32-bit number is undefined.
    const uint32_t bit = 1u << static_cast<int>(op);
    failing_ = fails ? (failing_ | bit) : (failing_ & ~bit);
}

// Takes effect at the next successful sign-in, which copies these values; the current player stays
// as it is. An empty argument keeps the earlier value.
void LocalGamesService::SetPlayer(std::string name, std::string id) {
    if (!name.empty()) nextName_ = std::move(name);
    if (!id.empty()) nextId_ = std::move(id);
}

int64_t LocalGamesService::Now() const {
    return engine_.clock().UtcNowMicros();
}

void LocalGamesService::Configure(const GamesServiceConfig& config) {
    config_ = config;
}

void LocalGamesService::Authenticate(Callback<const SignInResult&> done) {
    ++signInAttempts_;
    // Success or refusal is fixed at the call, but the player's name and id are read when the
    // answer is due, so SetPlayer still counts in between. A refusal leaves an existing sign-in
    // untouched.
    const bool succeeds = signInSucceeds_;
    Later([this, succeeds, done = std::move(done)] {
        SignInResult result;
        if (succeeds) {
            signedIn_ = true;
            playerName_ = nextName_;
            playerId_ = nextId_;
            if (config_.requestServerAuthCode) authCode_ = "local-code-" + std::to_string(++codesIssued_);
            result.success = true;
        } else {
            result.error = "sign-in refused";
        }
        done(result);
    });
}

// Works at once, without the delay. Operations already posted find signedIn_ false when they run
// and report failure.
void LocalGamesService::SignOut() {
    signedIn_ = false;
    authCode_.clear();
}

void LocalGamesService::ReportScore(std::string_view leaderboardId, int64_t score, Callback<bool> done) {
    // The id is copied because the caller's view may be gone by the time the work runs.
    Later([this, id = std::string(leaderboardId), score, done = std::move(done)] {
        const bool ok = signedIn_ && !id.empty() && !Fails(Operation::ReportScore);
        if (ok) scores_.push_back({id, score});
        done(ok);
    });
}

void LocalGamesService::ShowLeaderboards() {
    if (signedIn_) ++leaderboardScreens_;
}

void LocalGamesService::LoadFriends(Callback<bool, const std::vector<GamesFriend>&> done) {
    Later([this, done = std::move(done)] {
        if (signedIn_ && !Fails(Operation::LoadFriends)) {
            // The callback gets a local copy, so the list it is reading stays valid even if it
            // replaces friends_ or destroys the service.
            std::vector<GamesFriend> copy = friends_;
            done(true, copy);
        } else {
            done(false, {});
        }
    });
}

void LocalGamesService::LoadPlayerStats(Callback<bool, const PlayerStats&> done) {
    Later([this, done = std::move(done)] {
        const bool ok = signedIn_ && !Fails(Operation::LoadPlayerStats);
        done(ok, ok ? stats_ : PlayerStats{});
    });
}

// The order decides which status is reported when several tests fail: a signed-out player with a
// bad name gets NotSignedIn, not InvalidName.
SavedGameStatus LocalGamesService::Check(const SavedGame& game) const {
    if (!config_.enableSavedGames) return SavedGameStatus::NoSavedGames;
    if (!signedIn_) return SavedGameStatus::NotSignedIn;
    if (!ValidName(game.name)) return SavedGameStatus::InvalidName;
    if (!game.isOpen) return SavedGameStatus::NotOpen;
    return SavedGameStatus::Success;
}

void LocalGamesService::OpenSavedGame(std::string_view name,
                                      Callback<SavedGameStatus, const SavedGame&> done) {
    Later([this, name = std::string(name), done = std::move(done)] {
        SavedGame probe = Unopened(name);
        // Marked open only so that Check passes its last test; the other requirements are the same
        // as for an open game.
        probe.isOpen = true;
        SavedGameStatus status = Check(probe);
        if (status == SavedGameStatus::Success && Fails(Operation::OpenSavedGame))
            status = SavedGameStatus::Failed;
        if (status != SavedGameStatus::Success) return done(status, Unopened(name));

        auto it = slots_.find(name);
        if (it != slots_.end() && !it->second.conflicts.empty()) {
            // Conflicts are settled on a copy of the map, so a failed write leaves them in place
            // for the next open. With 10 minutes kept and two copies of 12, the first copy
            // replaces the kept one and the second loses the tie.
            std::map<std::string, Slot, std::less<>> next = slots_;
            Slot& slot = next[name];
            for (StoredGame& copy : slot.conflicts)
                if (!slot.current || Beats(copy, *slot.current)) slot.current = std::move(copy);
            slot.conflicts.clear();
            if (!SaveFile(next)) return done(SavedGameStatus::Failed, Unopened(name));
            slots_ = std::move(next);
            // The old iterator belonged to the replaced map, so the name is looked up again.
            it = slots_.find(name);
        }
        // A name with nothing stored still opens, as a new game; it gets a slot only once it is
        // committed.
        SavedGame opened =
            it != slots_.end() && it->second.current ? it->second.current->meta : Unopened(name);
        opened.isOpen = true;
        done(SavedGameStatus::Success, opened);
    });
}

void LocalGamesService::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                        engine::ByteView data,
                                        Callback<SavedGameStatus, const SavedGame&> done) {
    // The bytes are copied, so the caller's view need only last for the call. The lambda is
    // mutable because it moves them into the stored game.
    Later([this, game, update, data = engine::Bytes(data.begin(), data.end()),
           done = std::move(done)]() mutable {
        SavedGameStatus status = Check(game);
        if (status == SavedGameStatus::Success && Fails(Operation::CommitSavedGame))
            status = SavedGameStatus::Failed;
        if (status != SavedGameStatus::Success) return done(status, game);

        StoredGame written{SavedGame{game.name, update.description, update.playedTime, Now(), false},
                           std::move(data)};
        std::map<std::string, Slot, std::less<>> next = slots_;
        // A commit replaces the current copy whatever its played time; the longer-time rule
        // applies only between conflicting copies. Conflicts already in the slot stay there until
        // the next open.
        next[game.name].current = written;
        // A write that cannot reach the file leaves the kept copy as it was.
        if (!SaveFile(next)) return done(SavedGameStatus::Failed, game);
        slots_ = std::move(next);
        ++commits_;
        done(SavedGameStatus::Success, written.meta);
    });
}

void LocalGamesService::ReadSavedGame(const SavedGame& game,
                                      Callback<SavedGameStatus, const engine::Bytes&> done) {
    Later([this, game, done = std::move(done)] {
        SavedGameStatus status = Check(game);
        if (status == SavedGameStatus::Success && Fails(Operation::ReadSavedGame))
            status = SavedGameStatus::Failed;
        if (status != SavedGameStatus::Success) return done(status, {});
        // Only the name is used for the lookup, so this returns the latest committed bytes, not
        // those from when the game was opened. A game never committed reads as success with no
        // bytes.
        const StoredGame* stored = Stored(game.name);
        engine::Bytes copy = stored ? stored->data : engine::Bytes{};
        done(SavedGameStatus::Success, copy);
    });
}

void LocalGamesService::DeleteSavedGame(const SavedGame& game) {
    Later([this, game] {
        if (Check(game) != SavedGameStatus::Success || Fails(Operation::DeleteSavedGame)) return;
        auto it = slots_.find(game.name);
        if (it == slots_.end()) return;
        std::map<std::string, Slot, std::less<>> next = slots_;
        // Removes the slot with its conflicting copies. If the file cannot be written, the game
        // stays in memory too.
        next.erase(game.name);
        if (SaveFile(next)) slots_ = std::move(next);
    });
}

void LocalGamesService::ShowSavedGamePicker(const SavedGamePicker& picker,
                                            Callback<PickerStatus, const SavedGame&> done) {
    pickers_.push_back(picker);
    // Shared with the posted work, so the panel outlives this call and each picker hides its own
    // panel.
    auto up = std::make_shared<LocalOverlayPanel>();
    up->Show(engine_, {LocalOverlay::Dialog(engine_), "overlay_dialog", "Saved games: " + picker.title});
    // The player's choice is fixed at the call, while the sign-in and the list are read when the
    // picker closes.
    auto work = [this, up, maxDisplayed = picker.maxDisplayed, choice = pickerChoice_,
                 done = std::move(done)] {
        up->Hide();
        if (!config_.enableSavedGames || !signedIn_) return done(PickerStatus::Failed, SavedGame{});
        if (!choice) return done(PickerStatus::Closed, SavedGame{});
        // The list the player sees: the most recently written first.
        std::vector<const StoredGame*> listed;
        for (const auto& [name, slot] : slots_)
            if (slot.current) listed.push_back(&*slot.current);
        std::stable_sort(listed.begin(), listed.end(), [](const StoredGame* a, const StoredGame* b) {
            return a->meta.lastModifiedUtcMicros > b->meta.lastModifiedUtcMicros;
        });
        // A negative limit means no limit, and 0 lists nothing. With writes at times 30, 20 and 10
        // and a limit of 2, choosing the game from 10 ends in Failed because it is not listed.
        if (maxDisplayed >= 0 && listed.size() > static_cast<size_t>(maxDisplayed))
            listed.resize(maxDisplayed);
        for (const StoredGame* g : listed)
            if (g->meta.name == *choice) {
                SavedGame chosen = g->meta;
                chosen.isOpen = true;
                return done(PickerStatus::Selected, chosen);
            }
        done(PickerStatus::Failed, SavedGame{});
    };
    dispatcher_.Post(scope_, std::move(work), std::max(delaySeconds_, pickerSeconds_));
}

void LocalGamesService::AddConflictingCopy(std::string_view name, engine::ByteView data,
                                           std::chrono::milliseconds playedTime, std::string description) {
    if (!ValidName(name)) {
        engine::Log::Warning("games service: a conflicting copy with an invalid name was ignored");
        return;
    }
    // Held in memory only: SaveFile writes just the current copies, so a conflict is lost on
    // restart unless an open has settled it. The slot may have no current copy yet.
    slots_[std::string(name)].conflicts.push_back(
        {SavedGame{std::string(name), std::move(description), playedTime, Now(), false},
         engine::Bytes(data.begin(), data.end())});
}

// The pointer leads into slots_ and is good only until that slot or the whole map is replaced;
// copy what must last longer.
const LocalGamesService::StoredGame* LocalGamesService::Stored(std::string_view name) const {
    auto it = slots_.find(name);
    return it != slots_.end() && it->second.current ? &*it->second.current : nullptr;
}

// ---------------------------------------------------------------- the file

void LocalGamesService::LoadFile() {
    std::error_code ec;
    // A file that does not exist is no error: file_ stays set and the first save creates it. If
    // the lookup itself fails, file_ is cleared so that later saves do not touch the disk.
    if (!std::filesystem::exists(file_, ec)) {
        if (ec) {
            engine::Log::Error("games service: cannot look for " + file_.string() + " (" + ec.message() +
                               "); saved games stay in memory this run");
            file_.clear();
        }
        return;
    }
    auto text = engine::ReadTextFile(file_);
    if (!text) {
        // Unreadable is not damaged: keep the file untouched and do not write over it.
        engine::Log::Error("games service: cannot read " + file_.string() + " (" + text.error().message +
                           "); saved games stay in memory this run");
        file_.clear();
        return;
    }

    std::string problem;
    FileRecord record;
    // Filled apart from slots_, so a problem found halfway through does not leave some of the
    // games loaded.
    std::map<std::string, Slot, std::less<>> loaded;
    if (engine::Status read = engine::FromJson(*text, record); !read) {
        problem = read.message();
    } else {
        for (GameRecord& g : record.games) {
            auto bytes = engine::Base64Decode(g.data);
            if (!bytes) {
                problem = "a saved game's data is not Base64";
                break;
            }
            // One bad entry condemns the whole file, which is then moved aside with its good
            // entries instead of being partly loaded.
            if (!ValidName(g.name) || g.playedTimeMs < 0) {
                problem = "a saved game has an invalid name or played time";
                break;
            }
            StoredGame game{
                SavedGame{g.name, std::move(g.description), std::chrono::milliseconds(g.playedTimeMs),
                          g.lastModifiedUtcMicros, false},
                std::move(*bytes)};
            // If a name occurs twice in the file, the longer played time wins and a tie keeps the
            // earlier entry.
            Slot& slot = loaded[g.name];
            if (!slot.current || Beats(game, *slot.current)) slot.current = std::move(game);
        }
    }
    if (problem.empty()) {
        slots_ = std::move(loaded);
        return;
    }
    // Moved aside, never overwritten: whatever it holds can still be recovered by hand.
    const std::string stem = file_.filename().string() + ".damaged-" + std::to_string(Now());
    std::filesystem::path aside = file_.parent_path() / stem;
    // Looks for a free name: first the plain stem, then "-1", "-2" and so on up to "-999".
    for (int n = 1; std::filesystem::exists(aside, ec) && n < 1000; ++n)
        aside = file_.parent_path() / (stem + "-" + std::to_string(n));
    // If even the last name is taken, this becomes an error, since a rename can replace an
    // existing target.
    if (std::filesystem::exists(aside, ec)) ec = std::make_error_code(std::errc::file_exists);
    if (!ec) std::filesystem::rename(file_, aside, ec);
    if (ec) {
        engine::Log::Error("games service: " + file_.string() + " is damaged (" + problem +
                           ") and cannot be moved aside (" + ec.message() +
                           "); saved games stay in memory this run");
        file_.clear();
        return;
    }
    // file_ stays set here, so the next save starts a new file under the old name.
    engine::Log::Error("games service: " + file_.string() + " is damaged (" + problem + "); moved to " +
                       aside.string());
}

// Takes the map to write instead of reading slots_, so callers can store the new state before
// adopting it. Without a file it reports success, and changes are then kept in memory.
engine::Status LocalGamesService::SaveFile(const std::map<std::string, Slot, std::less<>>& slots) const {
    if (file_.empty()) return engine::Status::Ok();
    FileRecord record;
    for (const auto& [name, slot] : slots) {
        if (!slot.current) continue;
        const StoredGame& g = *slot.current;
        record.games.push_back({g.meta.name, g.meta.description, g.meta.playedTime.count(),
                                g.meta.lastModifiedUtcMicros, engine::Base64Encode(g.data)});
    }
    engine::Status written = engine::WriteFileAtomic(file_, engine::ToJson(record));
    if (!written) engine::Log::Error("games service: saved games not written: " + written.message());
    return written;
}

}  // namespace kits
