// A throw-away home for one test, made by sandbox_home for the reference rook.exe:
// the directory that stands in for HOME (with `.claude/plugins`), the data home
// `.bix` inside it, and helpers to write a plugin manifest, lay out a perch, stage a
// copy of rook.exe and build a command that runs rook.exe in this home. Removed with
// everything in it when the test ends. A step that goes wrong throws, which fails
// the test that took it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native.hpp"
#include "process/process.hpp"
#include "sandbox_home/sandbox_home.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace rook_test {

class Sandbox {
public:
    Sandbox();

    const std::filesystem::path& home() const { return home_.path(); }
    std::filesystem::path data_home() const { return sandbox_home::data_home(home()); }
    std::filesystem::path rookery() const { return data_home() / "rookery"; }

    // Writes `.claude/plugins/installed_plugins.json` verbatim.
    void write_manifest(std::string_view text) const;
    // A manifest whose "bix@kettle" install path is `install_dir`.
    void write_manifest_for(const std::filesystem::path& install_dir) const;
    // A byte copy of rook.exe in a fresh install directory inside the home.
    std::filesystem::path stage_copy() const;

    // A perch that a listener with process id `pid` seems to hold.
    std::filesystem::path make_perch(std::string_view id, platform::ProcessId pid) const;

    // rook.exe with `args` in this home, with the handoff markers not inherited and
    // no session id; tests set what they need. Bounded so no test can hang.
    process::Command rook(std::vector<std::string> args) const;

private:
    tempdir::TempDir home_;
};

std::filesystem::path rook_exe();

void write_file(const std::filesystem::path& path, std::string_view content);
using support::read_file;
bool exists(const std::filesystem::path& path);

std::filesystem::path manifest_file(const Sandbox& sandbox);

// The manifest text naming `install_dir` for "bix@kettle".
std::string manifest_naming(const std::filesystem::path& install_dir);

// Runs `command` to its end, its streams read as text (support::from_text_mode).
process::RunResult run_or_fail(const process::Command& command);

}  // namespace rook_test
