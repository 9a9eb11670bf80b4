#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

// Distinct enough that no file of the user's beside the target looks like one of ours.
constexpr std::string_view kTempMarker = ".cvtmp-";
constexpr std::string_view kTempRandom = "XXXXXX";
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kModeBits = 07777;
// The kernel's own limit on the links it follows in one path.
constexpr int kMaxLinkHops = 40;
// Names tried for a file set aside before giving up; more would mean something else fills the folder.
constexpr int kMaxAsideNames = 100;

// umask can only be read by setting it, and the pair would race with threads that create files; so it is
// read once here, while the process is still single-threaded, before main runs.
const mode_t g_ProcessUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

struct PathParts {
    std::string folder;   // "." for a bare name
    std::string name;
};

PathParts Split(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file that `path` names once every link in its last component is followed: the one a save must
// replace, so that the links stay and keep pointing at it. A link to nothing names the file it would
// create. Returns 0 or an errno value.
int FollowLinks(const std::string& path, std::string* target)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 && errno != ENOENT)
            return errno;
        if (!S_ISLNK(info.st_mode)) {
            *target = current;
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link);
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) >= sizeof link)
            return ENAMETOOLONG;
        const std::string_view named(link, static_cast<size_t>(length));
        current = !named.empty() && named.front() == '/' ? std::string(named) : Split(current).folder + "/" + std::string(named);
    }
    return ELOOP;
}

// Whether a save may put a new file in place of what is at `path` (links followed), and the mode the new
// file gets: an existing file's own, else what the umask allows (not mkstemp's 0600). Only a regular file
// is replaced: a folder is EISDIR, a device, FIFO or socket EINVAL. A file the user may not write is not
// theirs to replace, though its folder would allow the rename: EACCES or EROFS.
int CheckReplaceable(const std::string& path, mode_t* mode)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return errno;
        *mode = kNewFileMode & ~g_ProcessUmask;
        return 0;
    }
    if (S_ISDIR(existing.st_mode))
        return EISDIR;
    if (!S_ISREG(existing.st_mode))
        return EINVAL;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    *mode = existing.st_mode & kModeBits;
    return 0;
}

bool IsTempChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The target's name, the marker and the six letters or digits that mkstemp puts in place of the X's.
bool IsTemporaryOf(std::string_view name, std::string_view target)
{
    const size_t randomAt = target.size() + kTempMarker.size();
    if (name.size() != randomAt + kTempRandom.size() || name.substr(0, target.size()) != target ||
        name.substr(target.size(), kTempMarker.size()) != kTempMarker)
        return false;
    for (char c : name.substr(randomAt)) {
        if (!IsTempChar(c))
            return false;
    }
    return true;
}

// A save in progress holds a lock on its temporary file until it has renamed it; a temporary whose lock
// can be taken was left by a save that died. Only regular files of our own name pattern are removed.
void RemoveStaleTemporaries(const PathParts& parts)
{
    DIR* folder = ::opendir(parts.folder.c_str());
    if (!folder)
        return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsTemporaryOf(entry->d_name, parts.name))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // The name must still be the file that was opened and locked, not one a new save has made since.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

// Makes the rename durable. A folder that may be written but not read cannot be opened to sync it, and
// some file systems cannot sync a folder at all; the new file is in place either way, so neither is a
// failed save. A failed sync is.
int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (error == EINVAL)
        error = 0;
    ::close(fd);
    return error;
}

// rename(2) that fails with EEXIST instead of replacing `to`; like rename(2) it follows no link at `to`.
// File systems without RENAME_NOREPLACE answer EINVAL (rename(2)); there link(2), which fails with EEXIST
// on any name taken, a link to nothing included, and follows no link at its new path, puts the file at
// `to` before the old name goes. Only where neither works are the check and the rename two steps.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    // link(2): EPERM or EOPNOTSUPP where the file system makes no hard links.
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames `from` to `name` and `ending`, or when that is taken to `name`, "-2", "-3" and so on, and
// `ending`; never over anything. `movedTo` gets the name taken.
int RenameToFreeName(const std::string& from, const std::string& name, const std::string& ending,
                     std::string* movedTo)
{
    int error = EEXIST;
    for (int k = 1; k <= kMaxAsideNames && error == EEXIST; ++k) {
        const std::string tried = name + (k == 1 ? std::string() : "-" + std::to_string(k)) + ending;
        error = RenameNoReplace(from, tried);
        if (error == 0)
            *movedTo = tried;
    }
    return error;
}

int WriteAll(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        done += static_cast<size_t>(written);
    }
    return 0;
}

} // namespace

AtomicFile::~AtomicFile()
{
    Discard();
}

int AtomicFile::Create(const std::string& path)
{
    Discard();
    // Resolved once: the rename goes over the file this finds, even if the link changes meanwhile.
    if (const int error = FollowLinks(path, &mPath); error != 0)
        return error;
    mode_t mode = 0;
    if (const int error = CheckReplaceable(mPath, &mode); error != 0)
        return error;
    return CreateTemporary(mode);
}

int AtomicFile::CreateNew(const std::string& path)
{
    Discard();
    // Not followed: a new file has nothing to replace, so a link at its name is a taken name like any
    // other, never a way to the place it points at. The temporary's O_EXCL and the no-replace rename
    // follow no link either.
    mPath = path;
    // Nothing is replaced, so what lies at the name now has no say in the new file's mode.
    return CreateTemporary(kNewFileMode & ~g_ProcessUmask);
}

int AtomicFile::CreateTemporary(mode_t mode)
{
    const PathParts parts = Split(mPath);
    if (parts.name.empty() || parts.name == "." || parts.name == "..")
        return EISDIR;
    RemoveStaleTemporaries(parts);
    std::string temp = mPath;
    temp.append(kTempMarker).append(kTempRandom);
    mFd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (mFd < 0)
        return errno;
    mTempPath = temp;
    // Held until the rename, so that another save of the same target does not take it for debris.
    ::flock(mFd, LOCK_EX | LOCK_NB);
    if (::fchmod(mFd, mode) != 0) {
        const int error = errno;
        Discard();
        return error;
    }
    return 0;
}

int AtomicFile::WriteAndClose(std::span<const uint8_t> bytes)
{
    if (mFd < 0)
        return EBADF;
    int error = WriteAll(mFd, bytes);
    if (error == 0 && ::fsync(mFd) != 0)
        error = errno;
    if (::close(mFd) != 0 && error == 0)
        error = errno;
    mFd = -1;
    return error;
}

int AtomicFile::Commit(std::span<const uint8_t> bytes)
{
    int error = WriteAndClose(bytes);
    if (error == 0 && std::rename(mTempPath.c_str(), mPath.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        return error;
    }
    mTempPath.clear();
    return SyncFolder(Split(mPath).folder);
}

int AtomicFile::CommitAsNew(std::span<const uint8_t> bytes, std::string* committedTo)
{
    int error = WriteAndClose(bytes);
    if (error == 0)
        error = RenameToFreeName(mTempPath, mPath, std::string(), committedTo);
    if (error != 0) {
        Discard();
        return error;
    }
    mTempPath.clear();
    return SyncFolder(Split(*committedTo).folder);
}

void AtomicFile::Discard()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    if (!mTempPath.empty())
        ::unlink(mTempPath.c_str());
    mTempPath.clear();
}

int WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    AtomicFile file;
    const int error = file.Create(path);
    return error != 0 ? error : file.Commit(bytes);
}

int WriteFileAtomically(const std::string& path, std::string_view text)
{
    return WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, std::string* writtenTo)
{
    AtomicFile file;
    const int error = file.CreateNew(path);
    return error != 0 ? error : file.CommitAsNew(bytes, writtenTo);
}

int WriteNewFile(const std::string& path, std::string_view text, std::string* writtenTo)
{
    return WriteNewFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), writtenTo);
}

int SetAside(const std::string& path, const std::string& suffix, std::string* movedTo, const AsideOptions& options)
{
    std::string target;
    if (const int error = FollowLinks(path, &target); error != 0)
        return error;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0)
        return options.expected && errno == ENOENT ? ESTALE : errno;
    // Looked at as late as a rename by name allows: what takes the file's place, or writes it, between
    // this lstat and the rename below is still moved. rename(2) takes a name, not the file looked at, so
    // that much is left.
    if (options.expected && !(FileIdentity::Of(info) == *options.expected))
        return ESTALE;
    // A link to a folder of the user's (their music, say) must not move that folder.
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    std::string name = target;
    if (!options.ending.empty() && name.ends_with(options.ending))
        name.resize(name.size() - options.ending.size());
    const int error = RenameToFreeName(target, name + suffix, options.ending, movedTo);
    if (error == 0)
        SyncFolder(Split(target).folder);
    return error;
}

} // namespace platform
