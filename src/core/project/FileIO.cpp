// Whole-file reads and atomic writes.
#include "core/project/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace qor {

namespace fs = std::filesystem;

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return Error{"file not found"};
    if (!fs::is_regular_file(status)) return Error{"not a regular file"};
    const auto size = fs::file_size(path, ec);
    if (ec) return Error{ec.message()};
    if (size > maxBytes) return Error{"file too large (" + std::to_string(size) + " bytes)"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{std::strerror(errno)};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return Error{"read error"};
    return bytes;
}

namespace {

WriteError FromErrno(int number) { return WriteError{std::strerror(number), number}; }

// Temporaries are the target's name, ".tmp" and up to this many lower-case letters or digits.
constexpr std::size_t kTempSuffixLength = 6;
constexpr char kTempAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string TempNameFor(const std::string& path) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::string name = path + ".tmp";
    for (std::size_t i = 0; i < kTempSuffixLength; ++i)
        name += kTempAlphabet[rng() % (sizeof kTempAlphabet - 1)];
    return name;
}

bool IsOurTemporary(const std::string& file, const std::string& target) {
    const std::string prefix = target + ".tmp";
    if (file.size() <= prefix.size() || file.size() > prefix.size() + kTempSuffixLength ||
        file.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < file.size(); ++i)
        if (std::strchr(kTempAlphabet, file[i]) == nullptr) return false;
    return true;
}

// Removes what an interrupted earlier save of path left behind (never following a link).
void RemoveStaleTemporaries(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string target = path.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsOurTemporary(it->path().filename().string(), target)) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) || it->is_symlink(ignored))
            fs::remove(it->path(), ignored);
    }
}

// Creates a temporary that did not exist before; O_EXCL also refuses a planted link.
int CreateTemporary(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempNameFor(path);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes all bytes and flushes them to the disk; 0 or the first error number.
int WriteAndSync(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes the rename itself durable; a folder that cannot be synced is no failure of the save.
void SyncFolder(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Where a write of path lands: path itself, or for a link the file it finally names (a link
// stays a link: the file behind it is written, as the user shared it on purpose).
std::string FollowLinks(const std::string& path) {
    fs::path at(path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at.string();
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return at.string();
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();  // a loop of links: the write below fails with the system's word for it
}

// A device or FIFO is written as it is: replacing it by a file would destroy it.
std::optional<WriteError> WriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return FromErrno(error);
    return std::nullopt;
}

}  // namespace

std::optional<WriteError> WriteFileAtomic(const std::string& path, const std::string& bytes,
                                          bool keepLink) {
    const std::string target = keepLink ? FollowLinks(path) : path;
    struct stat st {};
    // Without keepLink a link is looked at, not through: the rename replaces it.
    const bool exists =
        (keepLink ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0;
    if (exists && S_ISDIR(st.st_mode)) return FromErrno(EISDIR);
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return WriteInPlace(target, bytes);
    RemoveStaleTemporaries(target);
    std::string temp;
    const int fd = CreateTemporary(target, temp);
    if (fd < 0) return FromErrno(errno == 0 ? EEXIST : errno);
    // The file keeps the permissions it had.
    if (exists && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    int error = WriteAndSync(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        if (std::rename(temp.c_str(), target.c_str()) == 0) {
            SyncFolder(target);
            return std::nullopt;
        }
        error = errno;
    }
    ::unlink(temp.c_str());
    return FromErrno(error == 0 ? EIO : error);
}

}  // namespace qor
