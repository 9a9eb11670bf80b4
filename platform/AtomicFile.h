// Replaces a file only once its new content is wholly on disk: a temporary file in the same folder,
// every write and the close checked, then a rename over the old one and a sync of the folder. Until
// Commit succeeds the old file stays as it was, and a file that is never committed leaves nothing behind.
// A link in the target's place stays: the file it points to is the one replaced, and keeps its mode; a
// file the user may not write is refused (EACCES), not replaced. Every program's saves go through here.
// The temporary is "<target>.cvtmp-" and six letters or digits, locked while its save runs; the next
// save of the same target removes those no running save holds.
#pragma once
#include "platform/FileIdentity.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();   // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Follows the links at `path` to the file to replace, removes what an interrupted save of it left
    // beside it, then creates the temporary file. Returns 0 or an errno value.
    int Create(const std::string& path);
    // Writes `bytes`, flushes them to disk, closes, renames over the target and syncs the folder.
    // Returns 0 or an errno value.
    int Commit(std::span<const uint8_t> bytes);

    // As Create, for a file that replaces nothing: CommitAsNew puts it at `path`, or when that name is
    // taken at `path` with "-2", "-3" and so on after it, and says which in `committedTo`. No link at
    // those names is followed: whatever lies there, a link to nothing or a link loop too, takes the name.
    // EEXIST when every name tried is taken.
    int CreateNew(const std::string& path);
    int CommitAsNew(std::span<const uint8_t> bytes, std::string* committedTo);

private:
    int CreateTemporary(mode_t mode);
    int WriteAndClose(std::span<const uint8_t> bytes);
    void Discard();

    std::string mPath;
    std::string mTempPath;
    int mFd = -1;
};

// Create and Commit in one; 0 or an errno value.
int WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
int WriteFileAtomically(const std::string& path, std::string_view text);

// CreateNew and CommitAsNew in one: a new file, never over anything nor through a link; `writtenTo` gets
// its name. 0 or an errno value.
int WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, std::string* writtenTo);
int WriteNewFile(const std::string& path, std::string_view text, std::string* writtenTo);

// How SetAside names the file it keeps, and which file it may move.
struct AsideOptions {
    // Kept last in the new name, after the suffix and any "-2", "-3", and taken off the file's own name
    // first when that ends so: a mix file kept aside stays one that the file dialogs offer.
    std::string ending;
    // When given, only this file is moved: ESTALE, with nothing moved, when the path no longer leads to
    // it, or to it as it was (written since).
    const FileIdentity* expected = nullptr;   // not owned
};

// Keeps a file that must make way for a new one: renames the file that `path` names (links followed, as
// a save finds it, so the links stay for the new file) to that name and `suffix`, with "-2", "-3" and so
// on after it when the name is taken; never over anything. Only a regular file is moved: a folder
// (EISDIR), anything else that is no regular file (EINVAL), a link loop (ELOOP) or nothing (ENOENT) is
// left where it is, since no save may take its place. `movedTo` gets the new name. 0 or an errno value.
int SetAside(const std::string& path, const std::string& suffix, std::string* movedTo,
             const AsideOptions& options = {});

} // namespace platform
