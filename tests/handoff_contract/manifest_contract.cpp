// The handoff decision over the shapes a plugin manifest takes in the wild. Two
// probes stand ready: the one in the "bix@kettle" install directory (kettle) and one
// that another plugin, or a record the reader must not look at, names (other). Each
// shape must hand over to kettle or to nothing, and the program must end on its own
// with a clear outcome whatever the shape.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "handoff_contract/probe/probe_contract.hpp"
#include "handoff_contract/probe_record.hpp"
#include "handoff_contract/system_reach.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/json_text.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"
#include "text/utf8.hpp"

namespace handoff_contract {

using namespace handoff_integration;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

// The quoted JSON string of an install directory.
std::string quoted_install_dir(const fs::path& install_dir) {
    return "\"" + support::json_escape(text::lossy_utf8(install_dir.string())) + "\"";
}

std::string install_record(const fs::path& install_dir) {
    return R"({"installPath":)" + quoted_install_dir(install_dir) +
           R"(,"version":"1.0.0","scope":"user"})";
}

// Enough other plugins, each with a record, to make the manifest text some hundred
// kilobytes: a large install, still far from any sensible size cap.
std::string many_other_plugins() {
    std::string plugins;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "plugin" + std::to_string(i);
        plugins += "\"" + name + "@market\":[" + install_record("/nonexistent/" + name) + "],";
    }
    return plugins;
}

// Values any JSON reader takes, beside the bix@kettle entry: nesting 64 levels deep
// counted from the document's own brace, sibling arrays that each nest 32 deep, and a
// string whose brackets and escaped quotes nest nothing.
std::string deep_but_sound_members() {
    const auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '[') +
               std::string(static_cast<std::size_t>(levels), ']');
    };
    std::string brackets_in_string;
    for (int i = 0; i < 70; ++i) {
        brackets_in_string += "[{";
    }
    return R"("deep":)" + nested(63) + R"(,"siblings":[)" + nested(32) + "," + nested(32) + "," +
           nested(32) + R"(],"note":"\")" + brackets_in_string + R"(\\\"",)";
}

// Nesting no manifest has: a reader may refuse the text, but must not fall over.
std::string nesting_beyond_any_manifest() {
    constexpr std::size_t levels = 100000;
    return R"("deep":)" + std::string(levels, '[') + std::string(levels, ']') + ",";
}

enum class Outcome {
    kettle_runs,
    nothing_runs,
    // Readers differ on a byte-order mark and on nesting beyond their bound; handing
    // over to anything else never is.
    kettle_or_nothing,
};

struct ManifestShape {
    std::string_view what;
    std::function<std::string(const fs::path& kettle, const fs::path& other)> text;
    Outcome outcome;
    // The manifest's place holds a symbolic link to the text kept elsewhere, as a
    // dotfiles manager lays it down.
    bool linked = false;
};

const std::vector<ManifestShape>& manifest_shapes() {
    using Dirs = const fs::path&;
    static const std::vector<ManifestShape> shapes = {
        {"no plugins member", [](Dirs, Dirs) { return std::string(R"({"version":2})"); },
         Outcome::nothing_runs},
        {"plugins is an array",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":[)" + install_record(kettle) + "]}";
         },
         Outcome::nothing_runs},
        {"plugins is a string",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":)" + quoted_install_dir(kettle) + "}";
         },
         Outcome::nothing_runs},
        {"bix@kettle entry missing, another plugin present",
         [](Dirs, Dirs other) {
             return R"({"version":2,"plugins":{"atlas@market":[)" + install_record(other) + "]}}";
         },
         Outcome::nothing_runs},
        {"bix@kettle entry is an object holding a record",
         [](Dirs, Dirs other) {
             return R"({"version":2,"plugins":{"bix@kettle":{"current":)" + install_record(other) +
                    "}}}";
         },
         Outcome::nothing_runs},
        {"bix@kettle entry is a bare record",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":{"bix@kettle":)" + install_record(kettle) + "}}";
         },
         Outcome::nothing_runs},
        {"bix@kettle entry is an empty array",
         [](Dirs, Dirs other) {
             return R"({"version":2,"plugins":{"bix@kettle":[],"atlas@market":[)" +
                    install_record(other) + "]}}";
         },
         Outcome::nothing_runs},
        {"bix@kettle entry is a string",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":{"bix@kettle":)" + quoted_install_dir(kettle) + "}}";
         },
         Outcome::nothing_runs},
        {"first bix@kettle record without installPath",
         [](Dirs, Dirs other) {
             return R"({"version":2,"plugins":{"bix@kettle":[{"version":"1.0.0","scope":"user"},)" +
                    install_record(other) + "]}}";
         },
         Outcome::nothing_runs},
        {"first bix@kettle record's installPath is not a string",
         [](Dirs, Dirs other) {
             return R"({"version":2,"plugins":{"bix@kettle":[{"installPath":[)" +
                    quoted_install_dir(other) + "]}," + install_record(other) + "]}}";
         },
         Outcome::nothing_runs},
        {"pretty-printed",
         [](Dirs kettle, Dirs) {
             return "{\n  \"version\": 2,\n  \"plugins\": {\n    \"bix@kettle\": [\n      {\n"
                    "        \"installPath\": " +
                    quoted_install_dir(kettle) +
                    ",\n        \"version\": \"1.0.0\",\n        \"scope\": \"user\"\n      }\n"
                    "    ]\n  }\n}\n";
         },
         Outcome::kettle_runs},
        {"bix@kettle after another plugin",
         [](Dirs kettle, Dirs other) {
             return R"({"version":2,"plugins":{"atlas@market":[)" + install_record(other) +
                    R"(],"bix@kettle":[)" + install_record(kettle) + "]}}";
         },
         Outcome::kettle_runs},
        {"bix@kettle's first record chosen over its later ones",
         [](Dirs kettle, Dirs other) {
             return R"({"version":2,"plugins":{"bix@kettle":[)" + install_record(kettle) + "," +
                    install_record(other) + "]}}";
         },
         Outcome::kettle_runs},
        {"byte-order mark before the text",
         [](Dirs kettle, Dirs) {
             return "\xEF\xBB\xBF"
                    R"({"version":2,"plugins":{"bix@kettle":[)" +
                    install_record(kettle) + "]}}";
         },
         Outcome::kettle_or_nothing},
        {"text after the manifest behind a NUL byte",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":{"bix@kettle":[)" + install_record(kettle) +
                    std::string("]}}\0not json {{{"sv);
         },
         Outcome::nothing_runs},
        {"deep but sound nesting and brackets inside strings",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,)" + deep_but_sound_members() + R"("plugins":{"bix@kettle":[)" +
                    install_record(kettle) + "]}}";
         },
         Outcome::kettle_runs},
        {"nesting far beyond any manifest",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,)" + nesting_beyond_any_manifest() +
                    R"("plugins":{"bix@kettle":[)" + install_record(kettle) + "]}}";
         },
         Outcome::kettle_or_nothing},
        {"a symbolic link to the manifest kept elsewhere",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":{"bix@kettle":[)" + install_record(kettle) + "]}}";
         },
         Outcome::kettle_runs, true},
        {"very long text, bix@kettle last",
         [](Dirs kettle, Dirs) {
             return R"({"version":2,"plugins":{)" + many_other_plugins() + R"("bix@kettle":[)" +
                    install_record(kettle) + "]}}";
         },
         Outcome::kettle_runs},
    };
    return shapes;
}

std::string manifest_run_text(const process::RunResult& run) {
    return "exit=" + std::to_string(run.exit_code) + " stderr='" + run.standard_error +
           "' stdout='" + run.standard_output + "'";
}

void judge_handover(const ManifestShape& shape, const process::RunResult& run,
                    const fs::path& kettle, const fs::path& other) {
    const std::string context =
        " (manifest: " + std::string(shape.what) + "); " + manifest_run_text(run);
    const std::vector<ProbeRun> kettle_runs = probe_runs(kettle);
    if (!probe_runs(other).empty()) {
        harness::fail("a target that the first bix@kettle record does not name ran" + context +
                      " record: " + probe_record_text(other));
    }
    if (shape.outcome == Outcome::kettle_runs && kettle_runs.size() != 1) {
        harness::fail("the target the manifest names must run exactly once; it ran " +
                      std::to_string(kettle_runs.size()) + " times" + context);
    }
    if (shape.outcome == Outcome::nothing_runs && !kettle_runs.empty()) {
        harness::fail("a manifest that names no usable install must hand over to nothing" +
                      context + " record: " + probe_record_text(kettle));
    }
    if (kettle_runs.empty()) {
        harness::assert_not_contains(run.standard_error, "HANDOFF: trampoline ->",
                                     "no target ran, so no handover may be announced" + context);
        harness::assert_contains(run.standard_error,
                                 "No online listeners. Pass --all to include offline.",
                                 "with nothing to hand over to, list must run here" + context);
        harness::assert_eq(run.exit_code, 0, "the list run here must exit 0" + context);
    } else {
        harness::assert_eq(run.exit_code, contract_probe::exit_code,
                           "a handover must end with the target's exit code" + context);
    }
}

void write_manifest(const fs::path& home, const ManifestShape& shape, const std::string& text,
                    std::source_location where) {
    const fs::path manifest = manifest_path(home);
    if (!shape.linked) {
        write_file(manifest, text, where);
        return;
    }
    const fs::path kept = home / "dotfiles" / manifest.filename();
    make_directories(kept.parent_path(), where);
    write_file(kept, text, where);
    make_directories(manifest.parent_path(), where);
    std::error_code error;
    fs::create_symlink(kept, manifest, error);
    if (error) {
        harness::fail("cannot link " + text::debug(manifest) + ": " + error.message(), where);
    }
}

// The shapes whose outcome is or is not "nothing runs", each under a home of its own.
void judge_shapes(bool naming_nothing, std::source_location where) {
    const tempdir::TempDir kettle = stage_probe(where);
    const tempdir::TempDir other = stage_probe(where);
    for (const ManifestShape& shape : manifest_shapes()) {
        // A system that makes no symbolic links judges one shape fewer.
        if ((shape.outcome == Outcome::nothing_runs) != naming_nothing ||
            (shape.linked && !makes_symbolic_links)) {
            continue;
        }
        const tempdir::TempDir home = make_home(std::nullopt, where);
        write_manifest(home.path(), shape, shape.text(kettle.path(), other.path()), where);

        process::Command command = sandbox_env(home.path());
        command.arg("list");
        command.time_limit = std::chrono::seconds(10);
        const process::RunResult run = run_child(command, "failed to run rook list", where);
        if (run.signal || run.timed_out) {
            harness::fail("the program must end on its own under any manifest (manifest: " +
                              std::string(shape.what) + "); " + manifest_run_text(run),
                          where);
        }
        judge_handover(shape, run, kettle.path(), other.path());
        // Each shape judges its own runs only.
        std::error_code ignored;
        fs::remove(kettle.path() / contract_probe::record_file_name, ignored);
        fs::remove(other.path() / contract_probe::record_file_name, ignored);
    }
}

// A poll started without HOME or USERPROFILE, from a directory that holds a manifest
// naming a newer executable, as a service started by no login would be: that
// directory is nobody's home, so the poll hands over to nothing and listens here
// until its pulse ends it.
void no_home_reads_no_manifest() {
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir kettle = stage_probe();
    write_file(manifest_path(home.path()), manifest_for(kettle.path()));

    process::Command command = sandbox_env(home.path());
    for (const std::string name : {"HOME", "USERPROFILE"}) {
        std::erase_if(command.env, [&](const auto& variable) { return variable.first == name; });
        command.unset_env(name);
    }
    command.working_directory = home.path();
    command.arg("poll").arg("homeless-poll").arg("--once").arg("--pulse-interval").arg("1");
    command.time_limit = std::chrono::seconds(10);
    const process::RunResult run = run_child(command, "failed to run rook poll");
    const std::string context = "; " + manifest_run_text(run);
    if (!probe_runs(kettle.path()).empty()) {
        harness::fail(
            "without HOME or USERPROFILE no manifest may be read, not even one in the "
            "working directory, which is nobody's home" +
            context);
    }
    harness::assert_eq(run.exit_code, 0,
                       "with nothing to hand over to, the poll must listen here and end with 0 "
                       "on its pulse" +
                           context);
}

}  // namespace

// Split by outcome so that the two halves run side by side.
INTEGRATION_CASE(manifest_shapes_without_usable_install_hand_over_to_none) {
    judge_shapes(true, std::source_location::current());
}

INTEGRATION_CASE(manifest_shapes_naming_bix_kettle_hand_over_to_its_target) {
    judge_shapes(false, std::source_location::current());
}

// HOME is the home of POSIX programs; USERPROFILE is Windows' name for it and only
// stands in where HOME is unset, as a POSIX build may meet it left over from a Windows
// tool. With neither there is no home to read a manifest from.
INTEGRATION_CASE(manifest_is_read_from_home_before_userprofile) {
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir profile = make_home();
    const tempdir::TempDir kettle = stage_probe();
    const tempdir::TempDir other = stage_probe();
    write_file(manifest_path(home.path()), manifest_for(kettle.path()));
    write_file(manifest_path(profile.path()), manifest_for(other.path()));

    process::Command command = sandbox_env(home.path());
    command.set_env("USERPROFILE", profile.path().string());
    command.arg("list");
    command.time_limit = std::chrono::seconds(10);
    const process::RunResult run = run_child(command, "failed to run rook list");
    if (!probe_runs(other.path()).empty()) {
        harness::fail(
            "the manifest under USERPROFILE was read although HOME is set: HOME is the home of "
            "POSIX programs, and USERPROFILE, Windows' own, stands in only where HOME is unset; " +
            manifest_run_text(run));
    }
    const std::size_t kettle_runs = probe_runs(kettle.path()).size();
    if (kettle_runs != 1) {
        harness::fail(
            "the target that the manifest under HOME names must run once, HOME being the home "
            "of POSIX programs; it ran " +
            std::to_string(kettle_runs) + " times; " + manifest_run_text(run));
    }
    no_home_reads_no_manifest();
}

}  // namespace handoff_contract
