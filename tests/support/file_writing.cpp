#include "support/file_writing.hpp"

#include <cerrno>
#include <fstream>

namespace support {
namespace {

namespace fs = std::filesystem;

// The stream keeps no error of its own; the C library's is the best there is, and a
// failure that left none is still a failure.
std::error_code stream_error() {
    const int error = errno;
    return error != 0 ? std::error_code(error, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
}

}  // namespace

std::error_code write_file(const fs::path& path, std::string_view content) {
    std::error_code ignored;
    const bool existed = fs::exists(fs::symlink_status(path, ignored));
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return stream_error();
    }
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing reports the write-back error that a later close would swallow.
    file.close();
    if (!file) {
        return stream_error();
    }
    if (existed) {
        return {};
    }
    std::error_code error;
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    error);
    return error;
}

}  // namespace support
