/*
 * Writes a report to a path in one of two ways, settled once when the target is opened. Links are
 * resolved first, then the kind of file found decides: a regular file or missing name is only
 * recorded, with its permissions, for later replacement, while anything else but a directory is
 * opened at once. The descriptor's presence is what tells the two apart afterwards, so callers ask
 * replaced_whole() before choosing between publish() and append().
 */
#include "harness/report_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace harness {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int most_links_followed = 40;

HarnessError reason(int error_number) {
    return run_broken(std::strerror(error_number));
}

// The file a chain of symbolic links ends at; the name itself when it is none. A
// dangling link ends at the name it points to, which writing then creates.
HarnessResult<fs::path> follow_links(fs::path path) {
    // Forty links succeed, since the pass with followed at 40 finds the end of the chain; a
    // forty-first link, or a cycle, runs out of passes and gives ELOOP.
    for (int followed = 0; followed <= most_links_followed; ++followed) {
        struct stat status {};
        // A failed lstat also ends the walk; open() then meets the same failure in its own stat
        // and sorts a missing name from a real error.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::error_code error;
        fs::path link = fs::read_symlink(path, error);
        if (error) {
            return run_broken(error.message());
        }
        // A relative link counts from the directory holding it: /a/b/log pointing to ../x gives
        // /a/b/../x.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return reason(ELOOP);
}

mode_t new_file_mode() {
    // Read-and-restore is the only way to learn the mask; no thread runs yet.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0644.
    return 0666 & ~mask;
}

std::optional<HarnessError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return reason(errno);
        }
        // write may accept only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

}  // namespace

HarnessResult<ReportTarget> ReportTarget::open(const fs::path& name) {
    auto followed = follow_links(name);
    if (auto* error = std::get_if<HarnessError>(&followed)) {
        return *error;
    }
    fs::path target = std::get<fs::path>(std::move(followed));
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return reason(errno);
        }
        return ReportTarget(name, target, new_file_mode());
    }
    if (S_ISDIR(status.st_mode)) {
        return reason(EISDIR);
    }
    if (S_ISREG(status.st_mode)) {
        return ReportTarget(name, target, status.st_mode & 07777);
    }
    ReportTarget in_place(name, target, 0);
    in_place.in_place_.reset(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!in_place.in_place_) {
        return reason(errno);
    }
    return in_place;
}

std::optional<HarnessError> ReportTarget::publish(std::string_view document) const {
    // The temporary must share the target's directory because rename cannot cross file systems.
    const fs::path directory = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    std::string pattern = (directory / ("." + target_.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    posix::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        return run_broken("cannot create a temporary file in " + directory.string() + ": " +
                          std::strerror(errno));
    }
    std::optional<HarnessError> error;
    // mkostemp creates the file with mode 0600, so the recorded permissions are set explicitly,
    // before any content is written.
    if (::fchmod(fd.get(), mode_) != 0) {
        error = reason(errno);
    }
    if (!error) {
        error = write_all(fd.get(), document);
    }
    // Closed before the rename, so that an error reported only at close leaves the old report in
    // place.
    if (!error && fd.reset() != 0) {
        error = reason(errno);
    }
    if (!error && ::rename(temporary.data(), target_.c_str()) != 0) {
        error = reason(errno);
    }
    if (error) {
        ::unlink(temporary.data());
    }
    return error;
}

std::optional<HarnessError> ReportTarget::append(std::string_view bytes) const {
    return write_all(in_place_.get(), bytes);
}

}  // namespace harness
