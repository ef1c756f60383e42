// A newer executable that every user could have changed is never run: neither a
// world-writable rook.exe nor one in a world-writable directory. The command then
// runs here as if no newer executable waited. One that belongs to the user who runs
// rook.exe is run, whoever that user is.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "handoff_contract/ordinary_user.hpp"
#include "handoff_contract/probe/probe_contract.hpp"
#include "handoff_contract/probe_record.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "platform/everyone_write.hpp"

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

struct Ownership {
    std::string_view whose;
    bool root_owns_target;
};

constexpr std::array<Ownership, 2> ownerships{{
    {"the user who runs rook.exe", false},
    {"root", true},
}};

// The probe, run by the running user, records its runs in its own directory: one that
// root owns lets that user's group write there, which the trust rule allows.
void stage_owned_by(const Ownership& owner, const fs::path& install) {
    if (owner.root_owns_target) {
        give_to_root_for_running_users_group(install);
    } else {
        give_to_running_user(install);
    }
}

}  // namespace

INTEGRATION_CASE(world_writable_target_is_refused) {
    for (const Loosening& loosening : loosenings) {
        const tempdir::TempDir home = make_home();
        const tempdir::TempDir install = stage_probe();
        const fs::path loosened =
            loosening.directory ? install.path() : install.path() / "rook.exe";
        if (const platform::SystemResult<void> opened = platform::let_everyone_write(loosened);
            !opened) {
            harness::fail_with_error("failed to loosen " + loosened.string(),
                                     opened.error().message());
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

// Trusting only root's files, or only the files of whoever built rook.exe, would hand
// nothing over on an ordinary user's machine or from a system-wide install. Only root
// can give a file to root, so run by anyone else the case judges the first row alone.
INTEGRATION_CASE(targets_of_the_running_user_and_of_root_are_trusted) {
    for (const Ownership& owner : ownerships) {
        if (owner.root_owns_target && !runs_as_root()) {
            continue;
        }
        const tempdir::TempDir home = make_home();
        const tempdir::TempDir install = stage_probe();
        write_file(manifest_path(home.path()), manifest_for(install.path()));
        give_to_running_user(home.path());
        stage_owned_by(owner, install.path());

        process::Command command = sandbox_env(home.path());
        command.arg("list");
        command.time_limit = std::chrono::seconds(10);
        const process::RunResult run =
            run_child(as_running_user(command), "failed to run rook list as an ordinary user");
        const std::string context = " (run by " + running_user_name() +
                                    "); exit=" + std::to_string(run.exit_code) + " stderr='" +
                                    run.standard_error + "'";
        const std::size_t runs = probe_runs(install.path()).size();
        if (runs != 1) {
            harness::fail("a newer executable that belongs to " + std::string(owner.whose) +
                          " must be handed the invocation once; it ran " + std::to_string(runs) +
                          " times" + context);
        }
        harness::assert_eq(run.exit_code, contract_probe::exit_code,
                           "a handover must end with the target's exit code" + context);
    }
}

}  // namespace handoff_contract
