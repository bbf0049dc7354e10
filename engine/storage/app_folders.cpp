/*
 * Chooses an application's data, cache and picture folders, and reads, writes and locks files
 * through POSIX calls. Writers fill a temporary file beside the target, flush it, move it into
 * place and flush the folder, so a reader of the target finds old or new content, not half of it.
 * Failures come back as values, with the errno text where a system call failed; Ensure logs them
 * instead. Open descriptors are held by small owners that close them when they go out of scope.
 */
#include "engine/storage/app_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/codec/crypto.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::current_path();
}

// XDG base folders must be absolute; anything else is ignored, as the XDG rules say.
fs::path XdgFolder(const char* variable, const fs::path& fallback) {
    if (const char* v = std::getenv(variable); v && *v && fs::path(v).is_absolute()) return v;
    return fallback;
}

// Reads errno, so it must run before any other call that may change it, such as close or unlink.
std::string ErrnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives the result of close, so a writer can see a late write error. The descriptor is
    // forgotten even on failure, so the destructor does not close it a second time.
    int Close() {
        int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// A rename or a new file is only durable once the folder's entry is on disk.
Status FlushFolder(const fs::path& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return Error{ErrnoText("cannot flush the folder", folder)};
    return Status::Ok();
}

constexpr size_t kMaxNameBytes = 255;

// A name no other writer uses, in the target's folder so the rename stays on one file system.
Result<fs::path> TemporaryNameFor(const fs::path& path) {
    if (path.filename().empty()) return Error{"no file name in " + path.string()};
    auto random = RandomBytes(6);
    if (!random) return random.error();
    std::string suffix = ".tmp" + std::to_string(getpid()) + "-";
    // Each random byte gives one hex digit from its low four bits, so six bytes make six digits.
    for (uint8_t b : *random)
        suffix += "0123456789abcdef"[b & 15];
    // A target name near the file system's limit (255 bytes) leaves no room for the additions, so the
    // temporary name keeps only as much of it as fits; the random part keeps it unique.
    std::string name = path.filename().string();
    // The 1 is for the leading dot. With process id 1234 the suffix is 15 bytes, so at most 255 -
    // 1 - 15 = 239 bytes of the name are kept.
    const size_t room = kMaxNameBytes - 1 - suffix.size();
    if (name.size() > room) name.resize(room);
    return FolderOf(path) / ("." + name + suffix);
}

const char* KindOfFile(mode_t mode) {
    if (S_ISLNK(mode)) return "a link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

AppFolders::AppFolders(fs::path dataDir, std::string appName) {
    // A given data folder holds everything, so the application name and the XDG variables play no
    // part.
    if (!dataDir.empty()) {
        persistent_ = fs::absolute(dataDir).lexically_normal();
        cache_ = persistent_ / "cache";
        pictures_ = persistent_ / "pictures";
        return;
    }
    const fs::path home = HomeFolder();
    persistent_ = XdgFolder("XDG_DATA_HOME", home / ".local" / "share") / appName;
    cache_ = XdgFolder("XDG_CACHE_HOME", home / ".cache") / appName;
    pictures_ = XdgFolder("XDG_PICTURES_DIR", home / "Pictures") / appName;
}

AppFolders AppFolders::ForConfig(const EngineConfig& config) {
    return AppFolders(config.dataDir);
}

// The folder is returned even when it could not be created; the failure is only logged, and the
// caller meets it at the first use of the path.
fs::path AppFolders::Ensure(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) Log::Error("cannot create the folder " + folder.string() + ": " + ec.message());
    }
    return folder;
}

Result<fs::path> AppFolders::Join(const fs::path& folder, std::string_view name) {
    if (name.empty()) return Error{"empty file name"};
    // A path passed on as a C string would end at the NUL and name another file.
    if (name.find('\0') != std::string_view::npos) return Error{"file name holds a NUL character"};
    const fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_path()) return Error{"file name is absolute: " + std::string(name)};
    // Parts are compared whole, so "a/b" and "a..b" pass while "a/../b" is refused.
    for (const fs::path& part : rel)
        if (part == ".." || part == ".")
            return Error{"file name may not hold \".\" or \"..\": " + std::string(name)};
    return folder / rel;
}

// The data is flushed before the rename, so that after a crash the name does not point at content
// that never reached the disk. An error from the last step, the folder flush, is returned although
// the new file is already in place.
Status WriteFileAtomic(const fs::path& path, ByteView bytes) {
    const fs::path folder = FolderOf(path);
    auto tmpPath = TemporaryNameFor(path);
    if (!tmpPath) return tmpPath.error();
    const fs::path& tmp = *tmpPath;

    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return Error{ErrnoText("cannot create", tmp)};
    auto fail = [&](const char* what) {
        // The message is built first, because close and unlink may change errno.
        Error e{ErrnoText(what, tmp)};
        fd.Close();
        ::unlink(tmp.c_str());
        return e;
    };
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
    // input skips it and leaves an empty file.
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return fail("cannot flush");
    if (fd.Close() != 0) {
        Error e{ErrnoText("cannot close", tmp)};
        ::unlink(tmp.c_str());
        return e;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Error e{ErrnoText("cannot rename over", path)};
        ::unlink(tmp.c_str());
        return e;
    }
    return FlushFolder(folder);
}

// True when the new file was placed, false when the target already existed, an error otherwise.
// `fill` gets the temporary path and must write into that file rather than replace it, since the
// flush below goes through the descriptor opened here.
Result<bool> CreateFileWhole(const fs::path& path, const std::function<Status(const fs::path&)>& fill) {
    auto tmpPath = TemporaryNameFor(path);
    if (!tmpPath) return tmpPath.error();
    const fs::path& tmp = *tmpPath;
    Fd fd(::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return Error{ErrnoText("cannot create", tmp)};
    // After a rename the temporary name is gone and unlink finds nothing; after the link fallback
    // it drops the second name and leaves the target.
    struct Remove {
        const fs::path& tmp;
        ~Remove() { ::unlink(tmp.c_str()); }  // gone once placed, else dropped
    } remove{tmp};
    if (Status filled = fill(tmp); !filled) return Error{filled.message()};
    if (::fsync(fd.get()) != 0) return Error{ErrnoText("cannot flush", tmp)};
    if (fd.Close() != 0) return Error{ErrnoText("cannot close", tmp)};
    // Never over a file that another process put there meanwhile: that one is kept, and this one dropped.
    int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    // Where the no-replace rename is not supported, a hard link keeps the same rule: link also
    // fails with EEXIST when the target exists.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::link(tmp.c_str(), path.c_str());
    if (rc != 0) {
        if (errno == EEXIST) return false;
        return Error{ErrnoText("cannot move a new file to", path)};
    }
    if (Status flushed = FlushFolder(FolderOf(path)); !flushed) return Error{flushed.message()};
    return true;
}

Status WriteFileAtomic(const fs::path& path, std::string_view text) {
    return WriteFileAtomic(path, AsBytes(text));
}

Status CheckWriteTarget(const fs::path& path) {
    if (path.filename().empty()) return Error{"no file name in " + path.string()};
    struct stat st {};
    // lstat does not follow links, so a link at the target is refused even if it leads to a
    // regular file. A missing target passes, and a path that runs through something other than a
    // folder is reported by the folder checks further down.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Error{path.string() + " is " + KindOfFile(st.st_mode)};
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return Error{ErrnoText("cannot look at", path)};
    }
    const fs::path folder = FolderOf(path);
    const std::string cannot = "cannot write " + path.string() + ": ";
    if (::stat(folder.c_str(), &st) != 0) return Error{cannot + ErrnoText("no folder", folder)};
    if (!S_ISDIR(st.st_mode)) return Error{cannot + folder.string() + " is not a folder"};
    // Permissions alone do not tell (a read-only file system, or root), so a real file is made and removed.
    auto probe = TemporaryNameFor(path);
    if (!probe) return probe.error();
    Fd fd(::open(probe->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return Error{cannot + ErrnoText("no file can be made in", folder)};
    fd.Close();
    ::unlink(probe->c_str());
    return Status::Ok();
}

// The source is left with -1, so its destructor does not release the lock now held here.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
}

Result<FileLock, LockError> FileLock::Acquire(const fs::path& file) {
    // No O_TRUNC: a copy that finds the lock taken leaves the file exactly as it was.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return LockError{false, ErrnoText("cannot open the lock file", file)};
    // Owned from here on, so each error return below closes the descriptor.
    FileLock lock(fd);
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        // The first field tells a lock held elsewhere (true) from a call that failed (false).
        if (errno == EWOULDBLOCK) return LockError{true, file.string() + " is locked by another process"};
        return LockError{false, ErrnoText("cannot lock", file)};
    }
    return lock;
}

Result<Bytes> ReadFile(const fs::path& path, uint64_t maxBytes) {
    // Non-blocking, so that opening a FIFO returns at once; it is refused by the check below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Error{ErrnoText("cannot open", path)};
    struct stat st {};
    // Looking through the open descriptor, not the path, checks the very file that is read.
    if (::fstat(fd.get(), &st) != 0) return Error{ErrnoText("cannot look at", path)};
    if (!S_ISREG(st.st_mode)) return Error{path.string() + " is " + KindOfFile(st.st_mode) + ", not a file"};
    // Checked before the reserve below, so that a huge file does not claim its size in memory.
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        return Error{path.string() + " is too large (" + std::to_string(st.st_size) + " bytes; at most " +
                     std::to_string(maxBytes) + ")"};
    Bytes out;
    out.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error{ErrnoText("cannot read", path)};
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + static_cast<size_t>(n) > maxBytes)
            return Error{path.string() + " is too large (more than " + std::to_string(maxBytes) + " bytes)"};
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

Result<std::string> ReadTextFile(const fs::path& path, uint64_t maxBytes) {
    auto bytes = ReadFile(path, maxBytes);
    if (!bytes) return bytes.error();
    return AsText(*bytes);
}

}  // namespace engine
