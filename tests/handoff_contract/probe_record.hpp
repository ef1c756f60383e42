// The probe as a handoff target: staging it where a manifest points, and reading
// back what each of its runs recorded (probe/probe_contract.hpp).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "tempdir/temp_dir.hpp"

namespace handoff_contract {

// The probe program, built by the project and named rook.exe.
std::filesystem::path probe_program();

struct ProbeRun {
    std::vector<std::string> argv;
    std::map<std::string, std::optional<std::string>> env;  // absent value: unset
};

// A new install directory holding a copy of the probe as rook.exe.
tempdir::TempDir stage_probe(std::source_location where = std::source_location::current());

// Every run the probe in `install_dir` recorded, in order; none when it never ran.
std::vector<ProbeRun> probe_runs(const std::filesystem::path& install_dir,
                                 std::source_location where = std::source_location::current());

// The record as written, for failure messages.
std::string probe_record_text(const std::filesystem::path& install_dir);

}  // namespace handoff_contract
