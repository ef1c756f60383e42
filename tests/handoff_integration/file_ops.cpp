#include "handoff_integration/file_ops.hpp"

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/file_writing.hpp"
#include "text/debug_repr.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

}  // namespace

tempdir::TempDir make_temp_dir(std::source_location where) {
    auto created = tempdir::TempDir::create(temp_dir_prefix);
    if (!created) {
        harness::fail_with_error("failed to create a temporary directory",
                                 created.error().code.message(), where);
    }
    return track_sandbox(std::move(created).value(), "directory");
}

void make_directories(const fs::path& dir, std::source_location where) {
    std::error_code error;
    fs::create_directories(dir, error);
    // The error code decides, not the return value, which is also false when the directory already
    // existed.
    if (error) {
        harness::fail_with_error("failed to create directory " + text::debug(dir), error.message(),
                                 where);
    }
}

void write_file(const fs::path& path, std::string_view content, std::source_location where) {
    if (const std::error_code error = support::write_file(path, content)) {
        harness::fail_with_error("failed to write " + text::debug(path), error.message(), where);
    }
}

bool path_exists(const fs::path& path) {
    std::error_code error;
    // With an error code passed in, a path whose status cannot be read gives false instead of an
    // exception.
    return fs::exists(path, error);
}

}  // namespace handoff_integration
