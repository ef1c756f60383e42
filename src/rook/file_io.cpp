#include "rook/file_io.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_reading.hpp"
#include "platform/file_replace.hpp"
#include "platform/private_directory.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

Error failure_of(const platform::SystemError& error) {
    return file_error("cannot " + error.operation, error.object, error.code);
}

Status make_private_directory(const fs::path& dir) {
    const platform::SystemResult<void> made = platform::create_private_directory(dir);
    if (!made && made.error().code != std::errc::file_exists) {
        return failure_of(made.error());
    }
    return {};
}

// Windows refuses to replace a file while anyone holds it open, and records are read
// all the time, by other rook commands among them. Such a read is over in moments, so
// a replacement refused at the rename is tried again for a while before it fails.
constexpr std::chrono::seconds held_open_bound{2};
constexpr std::chrono::milliseconds longest_pause{50};

bool refused_while_held(const platform::SystemError& error) {
    return error.operation == platform::replace_step::rename &&
           error.code == std::errc::permission_denied;
}

}  // namespace

Error file_error(std::string_view what, const fs::path& path, const std::error_code& error) {
    return Error{std::string(what) + " " + printable(path.string()) + ": " + error.message(), error};
}

std::optional<std::string> read_file(const fs::path& path, std::size_t max_size,
                                     LastLink last_link) {
    platform::SystemResult<std::string> content = platform::read_regular_file(
        path, max_size,
        last_link == LastLink::refuse ? platform::LastLink::refuse : platform::LastLink::follow);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value();
}

Status write_file_atomically(const fs::path& path, std::string_view content) {
    const auto deadline = std::chrono::steady_clock::now() + held_open_bound;
    std::chrono::milliseconds pause{1};
    for (;;) {
        const platform::SystemResult<void> replaced = platform::replace_file(
            path, content,
            {fs::perms::owner_read | fs::perms::owner_write, platform::DirectoryLink::refuse});
        if (replaced) {
            return {};
        }
        if (!refused_while_held(replaced.error()) || std::chrono::steady_clock::now() >= deadline) {
            return failure_of(replaced.error());
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longest_pause);
    }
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
