// Whole-file reads and atomic writes.
#include "core/project/FileIO.h"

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

std::string TempNameFor(const std::string& path) {
    static std::mt19937 rng{std::random_device{}()};
    return path + ".tmp" + std::to_string(rng() % 1000000);
}

}  // namespace

std::optional<WriteError> WriteFileAtomic(const std::string& path, const std::string& bytes) {
    const std::string temp = TempNameFor(path);
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    if (!f) return FromErrno(errno);
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    int error = written == bytes.size() ? 0 : errno;
    if (std::fflush(f) != 0 && error == 0) error = errno;
    if (std::fclose(f) != 0 && error == 0) error = errno;
    if (error == 0) {
        std::error_code ec;
        fs::rename(temp, path, ec);
        if (!ec) return std::nullopt;
        error = ec.value();
    }
    std::error_code ignored;
    fs::remove(temp, ignored);
    return FromErrno(error == 0 ? EIO : error);
}

}  // namespace qor
