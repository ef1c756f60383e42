#include "process/copy_executable.hpp"

// The copy is written under a temporary name next to the destination and renamed
// over it, so an existing destination (even one being executed) is replaced whole.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/file_copy.hpp"
#include "platform/spawn_lock.hpp"
#include "posix/posix.hpp"

namespace process {

namespace {

using posix::last_error;

// Writes the copy; no child can be spawned while the written file is open.
std::error_code write_copy(int from, mode_t permissions, std::string& temporary) {
    std::unique_lock lock(platform::spawn_lock());
    posix::UniqueFd to(mkostemp(temporary.data(), O_CLOEXEC));
    if (!to) {
        temporary.clear();
        return last_error();
    }
    std::error_code ec;
    if (platform::SystemResult<void> copied = platform::copy_file_contents(from, to.get());
        !copied) {
        ec = copied.error().code;
    }
    if (!ec && fchmod(to.get(), permissions) != 0) {
        ec = last_error();
    }
    if (to.reset() != 0 && !ec) {
        ec = last_error();
    }
    return ec;
}

}  // namespace

platform::SystemResult<void> copy_executable(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
    posix::UniqueFd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!source || fstat(source.get(), &info) != 0) {
        return platform::failed("read", from);
    }
    if (S_ISDIR(info.st_mode)) {
        return platform::SystemError{std::make_error_code(std::errc::is_a_directory), "copy", from};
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
    return platform::SystemError{ec, "write the copy", to};
}

}  // namespace process
