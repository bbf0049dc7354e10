#pragma once
// The application's folders (persistent data, cache, pictures) and whole-file reads and atomic writes.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/result.h"

namespace engine {

struct EngineConfig;

class AppFolders {
  public:
    // With `dataDir` (from --data-dir) everything lives below it: the folder itself for persistent data,
    // "cache" and "pictures" inside it. Without, the per-user XDG folders: $XDG_DATA_HOME/<app>,
    // $XDG_CACHE_HOME/<app> and $XDG_PICTURES_DIR/<app> (defaults ~/.local/share, ~/.cache, ~/Pictures).
    explicit AppFolders(std::filesystem::path dataDir = {}, std::string appName = "HeroMerge");
    static AppFolders ForConfig(const EngineConfig& config);

    // Each folder is created when asked for; a folder that cannot be made is logged, and the writes into it
    // then report their own errors.
    std::filesystem::path persistentDataPath() const { return Ensure(persistent_); }
    std::filesystem::path temporaryCachePath() const { return Ensure(cache_); }
    std::filesystem::path picturesPath() const { return Ensure(pictures_); }

    // A path below `folder` for a name the game gives ("saves/slot1.dat" is fine); refuses empty and absolute
    // names, "." and ".." components and NUL characters, so a name never reaches outside the folder.
    static Result<std::filesystem::path> Join(const std::filesystem::path& folder, std::string_view name);

  private:
    static std::filesystem::path Ensure(const std::filesystem::path& folder);
    std::filesystem::path persistent_, cache_, pictures_;
};

// Writes the whole file so that a reader sees either the old content or the new, never a part: a temporary
// file in the same folder, flushed to disk, renamed over the old one, then the folder flushed. On failure the
// old file is untouched and the temporary file removed.
Status WriteFileAtomic(const std::filesystem::path& path, ByteView bytes);
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text);
// Makes a new file whole before it appears at `path`: `fill` makes the content of the temporary file it is
// given (beside `path`, created empty), which is then flushed to disk and moved to `path` unless a file is
// there by then, and the folder flushed. True when this call made `path`, false when a file was there
// first and was left as it was; the temporary file is gone either way.
Result<bool> CreateFileWhole(const std::filesystem::path& path,
                             const std::function<Status(const std::filesystem::path& tmp)>& fill);
// Whether `path` can be written by WriteFileAtomic before the work that makes its content begins: refuses a
// path that exists and is no regular file (a link, a folder, a device, a FIFO) and a folder in which no file
// can be made. The check makes and removes a temporary file; nothing else is touched.
Status CheckWriteTarget(const std::filesystem::path& path);
// Reads a whole regular file (a link to one is followed) of at most `maxBytes`. Anything else (a folder, a
// FIFO, a device, a socket) is refused before a byte is read, so a FIFO never blocks the reader and a link to
// the zero device never fills its memory; a larger file is refused too.
constexpr uint64_t kDefaultReadLimit = uint64_t{256} << 20;
Result<Bytes> ReadFile(const std::filesystem::path& path, uint64_t maxBytes = kDefaultReadLimit);
Result<std::string> ReadTextFile(const std::filesystem::path& path, uint64_t maxBytes = kDefaultReadLimit);

struct LockError {
    bool heldElsewhere = false;  // another process holds the lock; otherwise the file could not be used
    std::string message;
};

// An exclusive advisory lock (flock) on a file, held while the object lives. The system drops it when the
// process ends in any way, so a killed holder never blocks the next one.
class FileLock {
  public:
    // Creates the file when missing (never through a link) and takes the lock without waiting.
    static Result<FileLock, LockError> Acquire(const std::filesystem::path& file);
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

  private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace engine
