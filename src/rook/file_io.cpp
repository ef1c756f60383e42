#include "rook/file_io.hpp"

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
    const platform::SystemResult<void> replaced =
        platform::replace_file(path, content, {fs::perms::owner_read | fs::perms::owner_write,
                                               platform::DirectoryLink::refuse});
    if (!replaced) {
        return failure_of(replaced.error());
    }
    return {};
}

Status create_private_directories(const fs::path& dir) {
    std::vector<fs::path> missing;
    std::error_code error;
    // Walks up to the first ancestor that exists. For /a/b/c with only /a present, this collects
    // /a/b/c and then /a/b, and the loop below creates them in reverse. A dangling link counts as
    // existing because symlink_status does not follow it.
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
    // Follows links, so a link to a directory is accepted here.
    if (!fs::is_directory(dir, error)) {
        return file_error("cannot create", dir, std::make_error_code(std::errc::not_a_directory));
    }
    return {};
}

}  // namespace rook
