#include "handoff_integration/sandbox.hpp"

#include <algorithm>

#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/json_text.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "harness/assertions.hpp"
#include "text/debug_repr.hpp"
#include "text/utf8.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& path) {
    return text::lossy_utf8(path.native());
}

// A path that is not valid UTF-8 cannot stand in a JSON text as itself: the program
// under test would be sent to another path and blamed for not finding this one.
std::string faithful_path_text(const fs::path& path, std::string_view what,
                               std::source_location where) {
    std::string text = path_text(path);
    if (text != path.native()) {
        harness::fail("the " + std::string(what) + " " + text::debug(path) +
                          " is not valid UTF-8 and cannot be written into a JSON file faithfully;"
                          " run the suite with a TMPDIR (and program path) whose name is UTF-8",
                      where);
    }
    return text;
}

}  // namespace

std::string settings_text(const fs::path& program, std::source_location where) {
    std::string slashed = faithful_path_text(program, "path of the program under test", where);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string b = json_escape(slashed);
    return R"({"env":{"ROOK":")" + b + R"(","LIVE":")" + b + R"( live"},"hooks":{}})";
}

std::string manifest_for(const fs::path& install_dir, std::source_location where) {
    return R"({"version":2,"plugins":{"bix@kettle":[{"installPath":")" +
           json_escape(faithful_path_text(install_dir, "install directory", where)) + R"(","version":"test-bin-b","scope":"user"}]}})";
}

fs::path manifest_path(const fs::path& home) {
    return home / ".claude" / "plugins" / "installed_plugins.json";
}

tempdir::TempDir make_home(std::optional<std::string_view> manifest, std::source_location where) {
    tempdir::TempDir home = make_temp_dir(where);
    const fs::path claude = home.path() / ".claude";
    make_directories(claude / "plugins", where);
    if (manifest) {
        write_file(manifest_path(home.path()), *manifest, where);
    }
    write_file(claude / "settings.json", settings_text(program_under_test(), where), where);
    write_file(claude / "LIVE_AGENT_IDS.json", live_agent_ids_text, where);
    return home;
}

fs::path stage_binary(const fs::path& install_dir, std::source_location where) {
    return stage_binary(program_under_test(), install_dir, where);
}

fs::path stage_binary(const fs::path& program, const fs::path& install_dir,
                      std::source_location where) {
    if (!program.has_filename()) {
        harness::fail("the program under test has no file name: " + text::debug(program), where);
    }
    const fs::path copy = install_dir / program.filename();
    if (const posix::SystemResult<void> copied = process::copy_executable(program, copy); !copied) {
        harness::fail_with_error("failed to copy test binary", copied.error().code.message(),
                                 where);
    }
    return copy;
}

process::Command sandbox_env(const fs::path& home) {
    process::Command command;
    command.program = program_under_test();
    // Markers the cases set themselves: a run started from inside an agent session
    // must judge the program as one from a clean shell does.
    command.unset_env("ROOK_HANDOFF_CHILD")
        .unset_env("BIX_TRAMPOLINE_GUARD")
        .unset_env("ROOK_UNDER_WRAPPER");
    command.set_env("HOME", home.string())
        .set_env("USERPROFILE", home.string())
        .set_env("BIX_HOME", (home / ".bix").string());
    return command;
}

}  // namespace handoff_integration
