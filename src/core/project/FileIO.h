// Whole-file reads and atomic writes, with messages fit for the user.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/Result.h"

namespace qor {

// Reads a regular file whole; refuses folders, devices and files larger than maxBytes.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes = 64u << 20);

// A failed write: the system's description and its error number.
struct WriteError {
    std::string description;
    int number = 0;
};
// The one writer of every file the project writes. Writes bytes to a new temporary file in the
// same folder (its name never follows a link) and renames it over path, so an interrupted save
// never destroys the last good copy; an existing file keeps its permissions. With keepLink a link
// at path stays a link: the file it names is written that way, beside itself. An existing path that
// is no regular file (a device such as /dev/null, a FIFO) is written in place, never replaced; a
// folder is refused. Returns nullopt on success. A link at path is kept only with keepLink (a
// member file shared on purpose); any other output replaces a link by the file, so a planted link
// never leads a write elsewhere.
std::optional<WriteError> WriteFileAtomic(const std::string& path, const std::string& bytes,
                                          bool keepLink = false);

}  // namespace qor
