// The temporary is created and renamed relative to the directory opened once, so a
// directory swapped for another (or for a link, when refused) while this runs cannot
// redirect the new file. The data is not synced: a crash may lose the new contents,
// but the rename never exposes a half-written file to a reader.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "platform/file_copy_posix.hpp"
#include "platform/file_replace.hpp"
#include "platform/random_bytes.hpp"
#include "platform/spawn_lock.hpp"
#include "posix/posix.hpp"
#include "posix/write_all.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using posix::UniqueFd;

constexpr mode_t private_file_mode = 0600;

mode_t mode_of(fs::perms permissions) {
    return static_cast<mode_t>(permissions & fs::perms::mask);
}

std::optional<std::string> temporary_name_for(const std::string& name) {
    std::array<unsigned char, 8> random{};
    if (!fill_random(random)) {
        return std::nullopt;
    }
    std::string suffix;
    for (const unsigned char byte : random) {
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02x", byte);
        suffix += hex.data();
    }
    return "." + name + ".tmp-" + suffix;
}

// Writes the new contents into the open temporary.
using Fill = std::function<std::error_code(int fd)>;

std::error_code fill_temporary(int file, mode_t mode, const Fill& fill) {
    if (::fchmod(file, mode) != 0) {
        return posix::last_error();
    }
    return fill(file);
}

SystemResult<void> replace_in(int dir, const fs::path& directory, const fs::path& target,
                              const std::string& temporary, mode_t mode, const Fill& fill) {
    UniqueFd file(::openat(dir, temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           private_file_mode));
    if (!file) {
        return failed(replace_step::create_temporary, directory / temporary);
    }
    std::error_code error = fill_temporary(file.get(), mode, fill);
    if (file.reset() != 0 && !error) {
        error = posix::last_error();
    }
    const char* step = replace_step::write;
    if (!error && ::renameat(dir, temporary.c_str(), dir, target.filename().c_str()) != 0) {
        error = posix::last_error();
        step = replace_step::rename;
    }
    if (error) {
        ::unlinkat(dir, temporary.c_str(), 0);
        return SystemError{error, step, target};
    }
    return {};
}

SystemResult<void> replace_with(const fs::path& target, const Replacement& how,
                                const Fill& fill) {
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int no_follow = how.directory_link == DirectoryLink::refuse ? O_NOFOLLOW : 0;
    const UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow));
    if (!dir) {
        return failed(replace_step::open_directory, directory);
    }
    const std::optional<std::string> temporary = temporary_name_for(target.filename().string());
    if (!temporary) {
        return failed(replace_step::name_temporary, target);
    }
    return replace_in(dir.get(), directory, target, *temporary, mode_of(how.permissions), fill);
}

}  // namespace

SystemResult<void> replace_file(const fs::path& target, std::string_view content,
                                const Replacement& how) {
    return replace_with(target, how, [content](int fd) { return posix::write_all(fd, content); });
}

SystemResult<void> replace_with_copy(const fs::path& target, const fs::path& source) {
    const UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!from || ::fstat(from.get(), &info) != 0) {
        return failed("read", source);
    }
    if (S_ISDIR(info.st_mode)) {
        return SystemError{std::make_error_code(std::errc::is_a_directory), "copy", source};
    }
    const Replacement how{static_cast<fs::perms>(info.st_mode & 0777), DirectoryLink::follow};
    // A child spawned while the copy is open for writing would keep it so, for a
    // moment at least, and executing the copy would fail with ETXTBSY.
    std::unique_lock lock(spawn_lock());
    return replace_with(target, how, [&from](int fd) {
        SystemResult<void> copied = copy_file_contents(from.get(), fd);
        return copied ? std::error_code{} : copied.error().code;
    });
}

fs::perms new_file_permissions() {
    // Read-and-restore is the only way to learn the mask; callers ask before any
    // thread that creates files runs.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

}  // namespace platform
