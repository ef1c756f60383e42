#include "process/copy_executable.hpp"

// The copy is written under a temporary name next to the destination and renamed
// over it, so an existing destination (even one being executed) is replaced whole.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "posix/posix.hpp"
#include "process/child.hpp"

namespace process {

namespace {

using posix::last_error;

std::error_code copy_by_reading(int from, int to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        ssize_t count = read(from, buffer.data(), buffer.size());
        if (count == 0) {
            return {};
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        for (ssize_t written = 0; written < count;) {
            ssize_t step = write(to, buffer.data() + written, static_cast<size_t>(count - written));
            if (step < 0 && errno != EINTR) {
                return last_error();
            }
            written += step > 0 ? step : 0;
        }
    }
}

std::error_code copy_bytes(int from, int to) {
    for (;;) {
        ssize_t count = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (count == 0) {
            return {};
        }
        if (count > 0 || errno == EINTR) {
            continue;
        }
        // Not offered between these files; both offsets are where the kernel left them.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            return copy_by_reading(from, to);
        }
        return last_error();
    }
}

// Writes the copy; no child can be spawned while the written file is open.
std::error_code write_copy(int from, mode_t permissions, std::string& temporary) {
    std::unique_lock lock(detail::spawn_lock());
    posix::UniqueFd to(mkostemp(temporary.data(), O_CLOEXEC));
    if (!to) {
        temporary.clear();
        return last_error();
    }
    std::error_code ec = copy_bytes(from, to.get());
    if (!ec && fchmod(to.get(), permissions) != 0) {
        ec = last_error();
    }
    if (to.reset() != 0 && !ec) {
        ec = last_error();
    }
    return ec;
}

}  // namespace

posix::SystemResult<void> copy_executable(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
    posix::UniqueFd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!source || fstat(source.get(), &info) != 0) {
        return posix::failed("read", from);
    }
    if (S_ISDIR(info.st_mode)) {
        return posix::SystemError{std::make_error_code(std::errc::is_a_directory), "copy", from};
    }
    std::filesystem::path pattern = to.parent_path() / ("." + to.filename().string() + ".XXXXXX");
    std::string temporary = pattern.string();
    std::error_code ec = write_copy(source.get(), info.st_mode & 0777, temporary);
    if (!ec && rename(temporary.c_str(), to.c_str()) != 0) {
        ec = last_error();
    }
    if (!ec) {
        return {};
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
    }
    return posix::SystemError{ec, "write the copy", to};
}

}  // namespace process
