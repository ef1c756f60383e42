// Opened with OPEN_EXISTING, so nothing is created; Windows has no controlling
// terminal to acquire. Others may go on reading and writing the file meanwhile, as
// they may with a device or a pipe.
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/file_writer.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"

namespace platform {

struct FileWriter::Native {
    windows::UniqueHandle file;
};

FileWriter::FileWriter(std::unique_ptr<Native> native) : native_(std::move(native)) {}
FileWriter::FileWriter(FileWriter&&) noexcept = default;
FileWriter& FileWriter::operator=(FileWriter&&) noexcept = default;
FileWriter::~FileWriter() = default;

SystemResult<FileWriter> FileWriter::open_existing(const std::filesystem::path& path) {
    windows::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return windows::failed_with_last_error("open", path);
    }
    return FileWriter(std::make_unique<Native>(Native{std::move(file)}));
}

SystemResult<void> FileWriter::write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const DWORD part = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(native_->file.get(), bytes.data(), part, &written, nullptr)) {
            return windows::failed_with_last_error("write");
        }
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace platform
