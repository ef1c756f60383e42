// Runs TempDir where the test process cannot: with its own TMPDIR, or without the
// privileges that would let removal ignore permissions. argv[1] picks the check.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>

#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int cannot_check = 77;
constexpr uid_t nobody = 65534;

// Prints the new directory's path; it is removed again when the probe ends.
int create() {
    auto created = tempdir::TempDir::create("probe-");
    if (!created) {
        std::cerr << created.error().code.message();
        return 1;
    }
    std::cout << created->path().string();
    return 0;
}

bool drop_privileges() {
    return geteuid() != 0 ||
           (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0);
}

// A directory with `mode` holding a file and a directory with the same mode, which
// holds a file: its owner can remove none of it without changing the modes.
int remove_read_only(mode_t mode) {
    if (!drop_privileges()) {
        std::cerr << "cannot drop privileges";
        return cannot_check;
    }
    auto created = tempdir::TempDir::create("probe-");
    if (!created) {
        std::cerr << "create: " << created.error().message();
        return 1;
    }
    tempdir::TempDir& dir = created.value();
    const fs::path locked = dir.path() / "locked";
    fs::create_directories(locked / "inner");
    std::ofstream(locked / "file") << "x";
    std::ofstream(locked / "inner" / "file") << "x";
    chmod((locked / "inner").c_str(), mode);
    chmod(locked.c_str(), mode);
    const fs::path path = dir.path();
    const platform::SystemResult<void> removed = dir.remove();
    if (!removed || fs::exists(path)) {
        std::cerr << "remove: "
                  << (removed ? "the directory is still there" : removed.error().message());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "create") {
        return create();
    }
    if (mode == "remove-read-only" && argc > 2) {
        return remove_read_only(static_cast<mode_t>(std::strtoul(argv[2], nullptr, 8)));
    }
    return 2;
}
