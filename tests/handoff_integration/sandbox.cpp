#include "handoff_integration/sandbox.hpp"

#include <utility>
#include <variant>

#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "harness/case_sandboxes.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

// An error code of zero converts to false, so a failure without a system cause, such as a path
// that is not UTF-8, is reported by its message alone.
[[noreturn]] void fail_with(const sandbox_home::Failure& failure, std::source_location where) {
    if (failure.cause) {
        harness::fail_with_error(failure.message, failure.cause.message(), where);
    }
    harness::fail(failure.message, where);
}

template <typename T>
T value_or_fail(sandbox_home::Result<T> result, std::source_location where) {
    if (auto* failure = std::get_if<sandbox_home::Failure>(&result)) {
        fail_with(*failure, where);
    }
    // std::get names a part of the parameter, so without the explicit move the value would be
    // copied out.
    return std::move(std::get<T>(result));
}

}  // namespace

std::string settings_text(const fs::path& program, std::source_location where) {
    return value_or_fail(sandbox_home::settings_text(program), where);
}

std::string manifest_for(const fs::path& install_dir, std::source_location where) {
    return value_or_fail(sandbox_home::manifest_text(install_dir), where);
}

tempdir::TempDir make_home(std::optional<std::string_view> manifest, std::source_location where) {
    return track_sandbox(
        value_or_fail(sandbox_home::make_home(temp_dir_prefix, {manifest, program_under_test()}),
                      where),
        "home");
}

tempdir::TempDir track_sandbox(tempdir::TempDir dir, std::string_view kind) {
    std::shared_ptr<harness::CaseSandboxes> sandboxes = harness::current_case().sandboxes;
    if (sandboxes) {
        dir.on_release([sandboxes, kind = std::string(kind)](const fs::path& tree) {
            return sandboxes->released(kind, tree);
        });
    }
    return dir;
}

fs::path stage_binary(const fs::path& install_dir, std::source_location where) {
    return stage_binary(program_under_test(), install_dir, where);
}

fs::path stage_binary(const fs::path& program, const fs::path& install_dir,
                      std::source_location where) {
    return value_or_fail(sandbox_home::stage_copy(program, install_dir), where);
}

process::Command sandbox_env(const fs::path& home) {
    return sandbox_home::command_in(home, program_under_test());
}

}  // namespace handoff_integration
