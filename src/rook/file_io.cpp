#include "rook/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/random_bytes.hpp"
#include "posix/posix.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

constexpr mode_t private_file_mode = 0600;
constexpr mode_t private_directory_mode = 0700;

posix::UniqueFd open_directory_no_follow(const fs::path& dir) {
    return posix::UniqueFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Unpredictable, so nobody can plant a file or link at the name beforehand; the
// leading dot keeps it out of inbox watches and listings.
std::string temporary_name_for(const std::string& name) {
    std::array<unsigned char, 8> random{};
    if (!platform::fill_random(random)) {
        return {};
    }
    std::string suffix;
    for (const unsigned char byte : random) {
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02x", byte);
        suffix += hex.data();
    }
    return "." + name + ".tmp-" + suffix;
}

bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Leaves no temporary behind whatever goes wrong after its creation.
Status write_then_rename(int dir_fd, const fs::path& path, const std::string& temporary,
                         std::string_view content) {
    posix::UniqueFd file(::openat(dir_fd, temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  private_file_mode));
    if (!file) {
        return file_error("cannot create", path.parent_path() / temporary, posix::last_error());
    }
    const bool written = ::fchmod(file.get(), private_file_mode) == 0 &&
                         write_all(file.get(), content) && file.reset() == 0;
    std::error_code error = written ? std::error_code{} : posix::last_error();
    if (written && ::renameat(dir_fd, temporary.c_str(), dir_fd, path.filename().c_str()) != 0) {
        error = posix::last_error();
    }
    if (error) {
        ::unlinkat(dir_fd, temporary.c_str(), 0);
        return file_error(written ? "cannot replace" : "cannot write", path, error);
    }
    return {};
}

Status make_private_directory(const fs::path& dir) {
    if (::mkdir(dir.c_str(), private_directory_mode) != 0) {
        if (errno == EEXIST) {
            return {};
        }
        return file_error("cannot create", dir, posix::last_error());
    }
    // The umask may have taken bits away that the owner needs.
    const posix::UniqueFd created = open_directory_no_follow(dir);
    if (!created || ::fchmod(created.get(), private_directory_mode) != 0) {
        return file_error("cannot create", dir, posix::last_error());
    }
    return {};
}

}  // namespace

Error file_error(std::string_view what, const fs::path& path, const std::error_code& error) {
    return Error{std::string(what) + " " + printable(path.string()) + ": " + error.message()};
}

std::optional<std::string> read_file(const fs::path& path, std::size_t max_size,
                                     LastLink last_link) {
    const int no_follow = last_link == LastLink::refuse ? O_NOFOLLOW : 0;
    const posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | no_follow));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    platform::SystemResult<std::string> content = posix::read_to_end(file.get(), max_size);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value();
}

Status write_file_atomically(const fs::path& path, std::string_view content) {
    const posix::UniqueFd dir = open_directory_no_follow(path.parent_path());
    if (!dir) {
        return file_error("cannot open", path.parent_path(), posix::last_error());
    }
    const std::string temporary = temporary_name_for(path.filename().string());
    if (temporary.empty()) {
        return file_error("cannot name a temporary for", path, posix::last_error());
    }
    return write_then_rename(dir.get(), path, temporary, content);
}

Status create_private_directories(const fs::path& dir) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = dir; !at.empty() && !fs::exists(fs::symlink_status(at, error));
         at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.root_path()) {
            break;
        }
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        if (Status made = make_private_directory(*at); !made) {
            return made;
        }
    }
    if (!fs::is_directory(dir, error)) {
        return file_error("cannot create", dir, std::make_error_code(std::errc::not_a_directory));
    }
    return {};
}

}  // namespace rook
