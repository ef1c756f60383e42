#include "handoff_integration/file_ops.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "harness/assertions.hpp"
#include "text/debug_repr.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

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
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
    }

  private:
    int fd_;
};

std::error_code last_error() {
    return {errno, std::generic_category()};
}

std::error_code try_write_file(const fs::path& path, std::string_view content) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        return last_error();
    }
    while (!content.empty()) {
        const ssize_t written = ::write(file.get(), content.data(), content.size());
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

}  // namespace

tempdir::TempDir make_temp_dir(std::source_location where) {
    auto created = tempdir::TempDir::create("rook-handoff-");
    if (!created) {
        harness::fail_with_error("failed to create a temporary directory",
                                 created.error().code.message(), where);
    }
    return std::move(created).value();
}

void make_directories(const fs::path& dir, std::source_location where) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
        harness::fail_with_error("failed to create directory " + text::debug(dir), error.message(),
                                 where);
    }
}

void write_file(const fs::path& path, std::string_view content, std::source_location where) {
    if (const std::error_code error = try_write_file(path, content)) {
        harness::fail_with_error("failed to write " + text::debug(path), error.message(), where);
    }
}

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace handoff_integration
