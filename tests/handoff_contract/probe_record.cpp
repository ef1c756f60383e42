/*
 * Stages a copy of the probe in a temporary install directory and turns the JSON lines its runs
 * leave there into ProbeRun values. That directory links the steps: the caller keeps the TempDir
 * from staging, lets a manifest point at it, runs the program under test, and then passes the same
 * path to the readers. A missing record file counts as no run, while a malformed line fails the
 * case at the source location handed down from the caller.
 */
#include "handoff_contract/probe_record.hpp"

#include <nlohmann/json.hpp>

#include "handoff_contract/probe/probe_contract.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"

namespace handoff_contract {
namespace {

namespace fs = std::filesystem;

fs::path record_path(const fs::path& install_dir) {
    return install_dir / contract_probe::record_file_name;
}

// Parsing with exceptions off yields a discarded value for bad JSON, so the failure can quote the
// line. The checks go from outside in: first an object, then argv as an array and env as an
// object, before either is walked.
ProbeRun parse_run(const std::string& line, std::source_location where) {
    const nlohmann::json run = nlohmann::json::parse(line, nullptr, false);
    if (run.is_discarded() || !run.is_object()) {
        harness::fail("the probe wrote an unreadable record line: " + line, where);
    }
    const auto argv = run.find("argv");
    const auto env = run.find("env");
    if (argv == run.end() || !argv->is_array() || env == run.end() || !env->is_object()) {
        harness::fail("the probe wrote a record line without argv or env: " + line, where);
    }
    ProbeRun parsed;
    for (const nlohmann::json& arg : *argv) {
        // An argument that is not a string is kept as its JSON text, so a 5 would become "5".
        parsed.argv.push_back(arg.is_string() ? arg.get<std::string>() : arg.dump());
    }
    for (const auto& [name, value] : env->items()) {
        // A null keeps its key with an empty optional, so looking up an unset variable finds an
        // entry without a value.
        parsed.env[name] =
            value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
    }
    return parsed;
}

}  // namespace

fs::path probe_program() {
    return ROOK_CONTRACT_PROBE;
}

tempdir::TempDir stage_probe(std::source_location where) {
    tempdir::TempDir install = handoff_integration::make_temp_dir(where);
    handoff_integration::stage_binary(probe_program(), install.path(), where);
    return install;
}

std::vector<ProbeRun> probe_runs(const fs::path& install_dir, std::source_location where) {
    std::vector<ProbeRun> runs;
    if (!handoff_integration::path_exists(record_path(install_dir))) {
        return runs;
    }
    for (const std::string& line :
         support::lines_of(support::read_file(record_path(install_dir)))) {
        // An empty line is not JSON and would fail the case in parse_run.
        if (!line.empty()) {
            runs.push_back(parse_run(line, where));
        }
    }
    return runs;
}

// Returns the text unparsed, so a failure message can show even a record that parse_run would
// reject.
std::string probe_record_text(const fs::path& install_dir) {
    if (!handoff_integration::path_exists(record_path(install_dir))) {
        return "(no record: the probe never ran)";
    }
    return support::read_file(record_path(install_dir));
}

}  // namespace handoff_contract
