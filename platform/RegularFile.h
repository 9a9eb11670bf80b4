// Reads a file the user or the environment names, only when it is a regular file: a FIFO, a device or
// a folder in its place must neither hang the program nor read as an empty file.
#pragma once
#include "platform/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Opened without blocking and checked with fstat before anything is read. Reads at most `maxBytes`
// into `bytes` and gives the file's whole size in `size`, and when asked the identity of the file read (as
// fstat found it before the read) in `identity`. Returns 0, or an errno value: EISDIR for a folder, EINVAL
// for any other file that is not a regular one, EIO when the file shrinks while read.
int ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes, uint64_t* size,
                    FileIdentity* identity = nullptr);

// The same for a file that must be read whole: EFBIG, with nothing read, when it is longer than
// `maxBytes`.
int ReadWholeRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes);

// For a file that another library opens and reads whole itself: whether it is a regular file of at
// most `maxBytes`, found without opening it. 0, or an errno value: those of stat(2) (ENOENT for none),
// EISDIR, EINVAL as above, EFBIG when it is longer.
int CheckRegularFile(const std::string& path, uint64_t maxBytes);

// Appends `length` bytes of `text` to `path`, created when absent (mode 0666 less the umask, as fopen's
// "a" makes it), only when it is a regular file. Opened without blocking: a FIFO with no reader fails with
// ENXIO, one with a reader is refused with EINVAL, a folder with EISDIR, before anything is written.
// Returns 0, or an errno value.
int AppendToRegularFile(const std::string& path, const char* text, size_t length);

} // namespace platform
