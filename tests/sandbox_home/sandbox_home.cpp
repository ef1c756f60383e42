/*
 * Builds a throw-away home on disk and returns each result as a value: a Result holds either the
 * product or a Failure, and an empty optional Failure means success. make_home creates the
 * temporary directory and passes it to fill_home, which makes the directories before any file is
 * written into them. A path enters a JSON text only after faithful_path_text has accepted it and
 * json_escape has escaped it. stage_copy and command_in work on their own arguments, so a caller
 * can combine them with a home as its test needs.
 */
#include "sandbox_home/sandbox_home.hpp"

#include <algorithm>
#include <utility>

#include "support/file_writing.hpp"
#include "support/json_text.hpp"
#include "text/debug_repr.hpp"
#include "text/utf8.hpp"

namespace sandbox_home {
namespace {

namespace fs = std::filesystem;

// Any difference between the converted text and the path's own bytes counts as proof that the path
// is not UTF-8, so the text returned on success is byte for byte the path.
Result<std::string> faithful_path_text(const fs::path& path, std::string_view what) {
    // string() is the path's own bytes on POSIX and its UTF-8 form on Windows.
    const std::string bytes = path.string();
    std::string text = text::lossy_utf8(bytes);
    if (text != bytes) {
        return Failure{"the " + std::string(what) + " " + text::debug(path) +
                           " is not valid UTF-8 and cannot be written into a JSON file faithfully;"
                           " run the suite with a TMPDIR (and program path) whose name is UTF-8",
                       {}};
    }
    return text;
}

// An error_code tests true only for a non-zero value, so the branch is taken on failure alone.
std::optional<Failure> write_whole(const fs::path& path, std::string_view content) {
    if (const std::error_code error = support::write_file(path, content)) {
        return Failure{"failed to write " + text::debug(path), error};
    }
    return std::nullopt;
}

// Missing parents are created too, and a directory that already exists is no error.
std::optional<Failure> make_directories(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
        return Failure{"failed to create directory " + text::debug(dir), error};
    }
    return std::nullopt;
}

// The text is built before any file is opened, so a refused path leaves neither file written.
std::optional<Failure> write_settings(const fs::path& claude, const fs::path& program) {
    Result<std::string> settings = settings_text(program);
    if (auto* failure = std::get_if<Failure>(&settings)) {
        return std::move(*failure);
    }
    if (auto failure = write_whole(claude / "settings.json", std::get<std::string>(settings))) {
        return failure;
    }
    return write_whole(claude / "LIVE_AGENT_IDS.json", live_agent_ids_text);
}

// The writers create no directories, so this step comes first; making `.claude/plugins` also makes
// the `.claude` that the settings files need. With both contents absent the home holds just these
// directories.
std::optional<Failure> fill_home(const fs::path& home, const HomeContents& contents) {
    const fs::path claude = home / ".claude";
    if (auto failure = make_directories(claude / "plugins")) {
        return failure;
    }
    if (contents.manifest) {
        if (auto failure = write_manifest(home, *contents.manifest)) {
            return failure;
        }
    }
    if (contents.settings_for) {
        return write_settings(claude, *contents.settings_for);
    }
    return std::nullopt;
}

}  // namespace

fs::path manifest_path(const fs::path& home) {
    return home / ".claude" / "plugins" / "installed_plugins.json";
}

fs::path data_home(const fs::path& home) {
    return home / ".bix";
}

Result<std::string> manifest_text(const fs::path& install_dir) {
    Result<std::string> path = faithful_path_text(install_dir, "install directory");
    if (auto* text = std::get_if<std::string>(&path)) {
        return R"({"version":2,"plugins":{"bix@kettle":[{"installPath":")" +
               support::json_escape(*text) + R"(","version":"test-bin-b","scope":"user"}]}})";
    }
    // Reached only when the path was refused, so this passes the Failure on.
    return path;
}

Result<std::string> settings_text(const fs::path& program) {
    Result<std::string> path = faithful_path_text(program, "path of the program under test");
    if (auto* text = std::get_if<std::string>(&path)) {
        std::replace(text->begin(), text->end(), '\\', '/');
        const std::string escaped = support::json_escape(*text);
        return R"({"env":{"ROOK":")" + escaped + R"(","LIVE":")" + escaped + R"( live"},"hooks":{}})";
    }
    return path;
}

std::optional<Failure> write_manifest(const fs::path& home, std::string_view text) {
    return write_whole(manifest_path(home), text);
}

Result<tempdir::TempDir> make_home(std::string_view prefix, const HomeContents& contents) {
    auto created = tempdir::TempDir::create(prefix);
    if (!created) {
        return Failure{"failed to create a temporary directory", created.error().code};
    }
    tempdir::TempDir home = std::move(created).value();
    // On failure the local TempDir is destroyed on return, so the caller never receives a
    // half-filled home.
    if (auto failure = fill_home(home.path(), contents)) {
        return std::move(*failure);
    }
    return home;
}

Result<fs::path> stage_copy(const fs::path& program, const fs::path& install_dir) {
    // An empty path or one ending in a separator, such as `bin/`, has no file name, and the copy's
    // path would then name the directory itself.
    if (!program.has_filename()) {
        return Failure{"the program under test has no file name: " + text::debug(program), {}};
    }
    fs::path copy = install_dir / program.filename();
    if (const platform::SystemResult<void> copied = process::copy_executable(program, copy);
        !copied) {
        return Failure{"failed to copy test binary", copied.error().code};
    }
    return copy;
}

process::Command command_in(const fs::path& home, const fs::path& program) {
    process::Command command;
    command.program = program;
    command.unset_env("ROOK_HANDOFF_CHILD")
        .unset_env("BIX_TRAMPOLINE_GUARD")
        .unset_env("ROOK_UNDER_WRAPPER");
    // make_home does not create the `.bix` directory that BIX_HOME names.
    command.set_env("HOME", home.string())
        .set_env("USERPROFILE", home.string())
        .set_env("BIX_HOME", data_home(home).string());
    return command;
}

}  // namespace sandbox_home
