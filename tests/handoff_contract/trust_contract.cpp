// A newer executable that every user could have changed is never run: neither a
// world-writable rook.exe nor one in a world-writable directory. The command then
// runs here as if no newer executable waited.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "handoff_contract/probe/probe_contract.hpp"
#include "handoff_contract/probe_record.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"

namespace handoff_contract {

using namespace handoff_integration;
namespace fs = std::filesystem;

namespace {

struct Loosening {
    std::string_view what;
    bool directory;  // else the file itself
};

constexpr Loosening loosenings[] = {
    {"rook.exe writable by every user", false},
    {"install directory writable by every user", true},
};

}  // namespace

INTEGRATION_CASE(world_writable_target_is_refused) {
    for (const Loosening& loosening : loosenings) {
        const tempdir::TempDir home = make_home();
        const tempdir::TempDir install = stage_probe();
        const fs::path loosened =
            loosening.directory ? install.path() : install.path() / "rook.exe";
        std::error_code error;
        fs::permissions(loosened, fs::perms::others_write, fs::perm_options::add, error);
        if (error) {
            harness::fail_with_error("failed to loosen " + loosened.string(), error.message());
        }
        write_file(manifest_path(home.path()), manifest_for(install.path()));

        process::Command command = sandbox_env(home.path());
        command.arg("list");
        command.time_limit = std::chrono::seconds(10);
        const process::RunResult run = run_child(command, "failed to run rook list");
        const std::string context = " (" + std::string(loosening.what) +
                                    "); exit=" + std::to_string(run.exit_code) + " stderr='" +
                                    run.standard_error + "'";
        if (!probe_runs(install.path()).empty()) {
            harness::fail("a newer executable that every user could have changed must not run" +
                          context + " record: " + probe_record_text(install.path()));
        }
        harness::assert_not_contains(run.standard_error, "HANDOFF: trampoline ->",
                                     "a refused target must not be announced" + context);
        harness::assert_contains(run.standard_error,
                                 "No online listeners. Pass --all to include offline.",
                                 "with the target refused, list must run here" + context);
        harness::assert_eq(run.exit_code, 0, "the list run here must exit 0" + context);
    }
}

}  // namespace handoff_contract
