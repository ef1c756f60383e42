// Removal walks the tree through directory descriptors (openat/unlinkat with
// O_NOFOLLOW), so a symbolic link is always removed as a link and never entered,
// even if an entry is swapped for a link while the walk runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "posix/posix.hpp"
#include "tempdir/temp_dir.hpp"

namespace tempdir {

namespace {

constexpr mode_t owner_all = S_IRWXU;

using posix::last_error;
using posix::UniqueFd;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

struct Entry {
    std::string name;
    unsigned char type;  // DT_DIR, DT_UNKNOWN, ...
};

std::error_code remove_entry(int parent, const Entry& entry);

// Opens a directory for listing; one without read or search permission for its owner
// is granted it first (the chmod itself does not follow a link).
int open_directory(int parent, const char* name) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, name, flags);
    if (fd < 0 && errno == EACCES && fchmodat(parent, name, owner_all, AT_SYMLINK_NOFOLLOW) == 0) {
        fd = openat(parent, name, flags);
    }
    return fd;
}

std::error_code list_entries(DIR* dir, std::vector<Entry>& entries) {
    errno = 0;
    while (const dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") {
            entries.push_back({std::move(name), item->d_type});
        }
        errno = 0;
    }
    return errno != 0 ? last_error() : std::error_code{};
}

// Removes everything inside the directory `name`; it is made writable first so that
// entries of a read-only directory can go.
std::error_code empty_directory(int parent, const char* name) {
    UniqueFd fd(open_directory(parent, name));
    if (!fd) {
        return errno == ENOENT ? std::error_code{} : last_error();
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        return last_error();
    }
    if ((info.st_mode & owner_all) != owner_all &&
        fchmod(fd.get(), info.st_mode | owner_all) != 0) {
        return last_error();
    }
    DirStream dir(fdopendir(fd.get()));
    if (!dir) {
        return last_error();
    }
    fd.release();
    // Names are read in full before any removal so the listing is not disturbed.
    std::vector<Entry> entries;
    std::error_code first_error = list_entries(dir.get(), entries);
    for (const Entry& entry : entries) {
        std::error_code ec = remove_entry(dirfd(dir.get()), entry);
        if (!first_error) {
            first_error = ec;
        }
    }
    return first_error;
}

bool is_directory(int parent, const Entry& entry) {
    if (entry.type != DT_UNKNOWN) {
        return entry.type == DT_DIR;
    }
    struct stat info {};
    return fstatat(parent, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

std::error_code remove_entry(int parent, const Entry& entry) {
    const char* name = entry.name.c_str();
    if (!is_directory(parent, entry)) {
        return unlinkat(parent, name, 0) == 0 || errno == ENOENT ? std::error_code{} : last_error();
    }
    std::error_code ec = empty_directory(parent, name);
    if (unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) {
        return ec;
    }
    return ec ? ec : last_error();
}

}  // namespace

std::error_code remove_tree(const std::filesystem::path& root) {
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
    return remove_entry(parent_fd.get(), {name.string(), DT_UNKNOWN});
}

}  // namespace tempdir
