/*
 * Opens an existing path write-only, keeps the descriptor behind a pointer that moves with the
 * writer, and hands it to posix::write_all for each write, reporting failures as a SystemError.
 */
#include <fcntl.h>

#include "platform/file_writer.hpp"
#include "posix/posix.hpp"
#include "posix/write_all.hpp"

namespace platform {

struct FileWriter::Native {
    posix::UniqueFd fd;
};

FileWriter::FileWriter(std::unique_ptr<Native> native) : native_(std::move(native)) {}
FileWriter::FileWriter(FileWriter&&) noexcept = default;
FileWriter& FileWriter::operator=(FileWriter&&) noexcept = default;
FileWriter::~FileWriter() = default;

SystemResult<FileWriter> FileWriter::open_existing(const std::filesystem::path& path) {
    // Without O_TRUNC, a regular file keeps its old bytes beyond what is written; O_CLOEXEC keeps
    // the descriptor out of programs this process executes.
    posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        return failed("open", path);
    }
    return FileWriter(std::make_unique<Native>(Native{std::move(fd)}));
}

SystemResult<void> FileWriter::write_all(std::string_view bytes) const {
    // A moved-from writer has a null native_, so it must not be written to.
    if (std::error_code error = posix::write_all(native_->fd.get(), bytes)) {
        return SystemError{error, "write", {}};
    }
    return {};
}

}  // namespace platform
