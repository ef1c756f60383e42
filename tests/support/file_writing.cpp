/*
 * Writes a whole file through POSIX calls and reports the first error as a code. The descriptor is
 * owned by a small class, so early returns close it too, while the successful path closes it
 * explicitly to learn of late errors.
 */
#include "support/file_writing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace support {
namespace {

// Owns one descriptor. Copying is deleted because two owners would close the same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closing reports the write-back error that a later close would swallow.
    std::error_code close() {
        // The member becomes -1 before the call, so the destructor will not close the number
        // again, even when this close fails.
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
    }

  private:
    int fd_;
};

// Call it right after the failing call, before anything else can change errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace

std::error_code write_file(const std::filesystem::path& path, std::string_view content) {
    // Creates the file or empties an existing one, but does not create parent directories.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        return last_error();
    }
    // write may take only part of the data: if it accepts 4 of 10 bytes, the next round offers the
    // remaining 6. Empty content skips the loop and leaves an empty file.
    while (!content.empty()) {
        const ssize_t written = ::write(file.get(), content.data(), content.size());
        // A signal arrived before any byte was written, so the same data is offered again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return last_error();
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return file.close();
}

}  // namespace support
