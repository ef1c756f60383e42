// Removal walks the tree through directory descriptors (openat/unlinkat with
// O_NOFOLLOW), so a symbolic link is always removed as a link and never entered,
// even if an entry is swapped for a link while the walk runs. Modes are changed only
// through a descriptor opened as a directory, or for one its owner cannot open by
// open_directory_with_owner_access, so an entry swapped for a hard link to
// a file elsewhere is not touched (the portable back end narrows that to a short
// window and an owner-only mode; its file says so). The walk holds one directory
// open at a time and climbs back through "..", checked against the identity seen on
// the way down, so the depth of the tree costs memory for names but no descriptors.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/owner_access_posix.hpp"
#include "platform/tree_removal.hpp"
#include "posix/posix.hpp"

namespace platform {

namespace {

constexpr mode_t owner_all = S_IRWXU;
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using posix::last_error;
using posix::UniqueFd;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino};
}

// A directory on the way down: its name in its parent, and the entries of it that
// could not be removed (skipped when it is listed again).
struct Level {
    std::string name;
    Identity identity;
    std::set<std::string> kept;
};

// Grants the owner read, write and search on an open directory.
std::error_code make_accessible(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return last_error();
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    if ((info.st_mode & owner_all) != owner_all && fchmod(fd, info.st_mode | owner_all) != 0) {
        return last_error();
    }
    return {};
}

// Opens the directory `name` below `parent` for listing; one its owner may not read
// or search is first made accessible, without following a link in its place.
int open_directory(int parent, const char* name) {
    int fd = openat(parent, name, directory_flags);
    if (fd >= 0 || errno != EACCES) {
        return fd;
    }
    SystemResult<UniqueFd> opened = open_directory_with_owner_access(parent, name);
    if (!opened) {
        errno = opened.error().code.value();
        return -1;
    }
    return opened->release();
}

struct Listing {
    std::vector<std::string> directories;
    std::vector<std::string> others;
};

bool is_directory(int parent, const dirent& item) {
    if (item.d_type != DT_UNKNOWN) {
        return item.d_type == DT_DIR;
    }
    struct stat info {};
    return fstatat(parent, item.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

std::error_code list(int fd, const std::set<std::string>& kept, Listing& listing) {
    UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy || lseek(copy.get(), 0, SEEK_SET) != 0) {
        return last_error();
    }
    DirStream dir(fdopendir(copy.get()));
    if (!dir) {
        return last_error();
    }
    copy.release();
    errno = 0;
    while (const dirent* item = readdir(dir.get())) {
        std::string name = item->d_name;
        if (name != "." && name != ".." && !kept.contains(name)) {
            (is_directory(fd, *item) ? listing.directories : listing.others)
                .push_back(std::move(name));
        }
        errno = 0;
    }
    return errno != 0 ? last_error() : std::error_code{};
}

class TreeRemoval {
public:
    explicit TreeRemoval(UniqueFd top) : top_(std::move(top)) {}

    std::error_code remove(const std::string& name) {
        std::optional<Identity> top_identity = identity_of(top_.get());
        if (!top_identity) {
            return last_error();
        }
        levels_.push_back({"", *top_identity, {}});
        UniqueFd root(open_directory(top_.get(), name.c_str()));
        if (!root) {
            if (errno == ENOTDIR || errno == ELOOP) {
                note(unlink_entry(top_.get(), name, 0));
                return first_error_;
            }
            return errno == ENOENT ? std::error_code{} : last_error();
        }
        enter(std::move(root), name);
        walk();
        return first_error_;
    }

private:
    void note(std::error_code ec) {
        if (ec && !first_error_) {
            first_error_ = ec;
        }
    }

    static std::error_code unlink_entry(int parent, const std::string& name, int flags) {
        if (unlinkat(parent, name.c_str(), flags) == 0 || errno == ENOENT) {
            return {};
        }
        return last_error();
    }

    void enter(UniqueFd fd, const std::string& name) {
        std::error_code ec = make_accessible(fd.get());
        std::optional<Identity> identity = identity_of(fd.get());
        if (ec || !identity) {
            note(ec ? ec : last_error());
            levels_.back().kept.insert(name);
            return;
        }
        current_ = std::move(fd);
        levels_.push_back({name, *identity, {}});
    }

    // Removes what the current directory holds but its subdirectories; the name of
    // one that is not empty, to be entered next.
    std::optional<std::string> clear_current() {
        Level& level = levels_.back();
        Listing listing;
        if (std::error_code ec = list(current_.get(), level.kept, listing)) {
            note(ec);
            return std::nullopt;
        }
        for (const std::string& name : listing.others) {
            if (std::error_code ec = unlink_entry(current_.get(), name, 0)) {
                note(ec);
                level.kept.insert(name);
            }
        }
        for (const std::string& name : listing.directories) {
            if (unlinkat(current_.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
                continue;
            }
            if (errno == ENOTEMPTY || errno == EEXIST || errno == EACCES) {
                return name;
            }
            note(last_error());
            level.kept.insert(name);
        }
        return std::nullopt;
    }

    void descend(const std::string& name) {
        UniqueFd child(open_directory(current_.get(), name.c_str()));
        if (!child) {
            if (errno != ENOENT) {
                note(last_error());
                levels_.back().kept.insert(name);
            }
            return;
        }
        enter(std::move(child), name);
    }

    // Leaves the emptied current directory for its parent and removes it there.
    // False when the walk cannot go on.
    bool climb() {
        Level done = std::move(levels_.back());
        levels_.pop_back();
        Level& parent = levels_.back();
        UniqueFd up;
        if (levels_.size() == 1) {
            up = UniqueFd(fcntl(top_.get(), F_DUPFD_CLOEXEC, 0));
        } else {
            up = UniqueFd(openat(current_.get(), "..", directory_flags));
        }
        std::optional<Identity> seen = up ? identity_of(up.get()) : std::nullopt;
        if (!seen || *seen != parent.identity) {
            // Moved while the walk ran: going on would remove what lies elsewhere.
            note(seen ? std::make_error_code(std::errc::device_or_resource_busy) : last_error());
            return false;
        }
        current_ = std::move(up);
        if (std::error_code ec = unlink_entry(current_.get(), done.name, AT_REMOVEDIR)) {
            note(ec);
            parent.kept.insert(done.name);
        }
        return levels_.size() > 1;
    }

    void walk() {
        while (true) {
            if (std::optional<std::string> next = clear_current()) {
                descend(*next);
            } else if (!climb()) {
                return;
            }
        }
    }

    UniqueFd top_;
    UniqueFd current_;
    std::vector<Level> levels_;
    std::error_code first_error_;
};

}  // namespace

namespace {

std::error_code remove_tree_code(const std::filesystem::path& root) {
    std::filesystem::path target = root;
    if (!target.has_filename()) {
        target = target.parent_path();
    }
    const std::filesystem::path name = target.filename();
    if (name.empty() || name == "." || name == ".." || target == target.root_path()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::filesystem::path parent = target.parent_path();
    UniqueFd parent_fd(open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_fd) {
        return errno == ENOENT ? std::error_code{} : last_error();
    }
    return TreeRemoval(std::move(parent_fd)).remove(name.string());
}

}  // namespace

SystemResult<void> remove_tree(const std::filesystem::path& root) {
    if (std::error_code ec = remove_tree_code(root)) {
        return SystemError{ec, "remove", root};
    }
    return {};
}

}  // namespace platform
