// Temporary folders made with mkdtemp, so parallel tests never share one.
#include "support/Files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace qor::test {

TempDir::TempDir(std::string_view prefix) {
    // mkdtemp replaces the six X characters in place and creates the folder, so pattern becomes
    // that folder's path.
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;  // else empty: writes fail
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Full owner permissions are restored first, so remove_all can still delete a folder a test
    // made read-only; errors are ignored.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the raw bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after flush reports whether opening and writing both succeeded.
    return static_cast<bool>(out.flush());
}

}  // namespace qor::test
