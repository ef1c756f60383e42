// The probe staged as rook.exe: records how it was started, then exits with the
// agreed code (probe_contract.hpp).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/executable_path.hpp"
#include "probe_contract.hpp"

namespace {

nlohmann::json describe_run(int argc, char** argv) {
    nlohmann::json run;
    run["argv"] = nlohmann::json::array();
    for (int i = 0; i < argc; ++i) {
        run["argv"].push_back(argv[i]);
    }
    // A reference into run, so filling env fills the record itself.
    nlohmann::json& env = run["env"];
    env = nlohmann::json::object();
    for (const std::string_view name : contract_probe::marker_variables) {
        const char* value = std::getenv(std::string(name).c_str());
        // An unset variable becomes null and one set to nothing becomes "", so a reader can tell
        // the two apart.
        env[std::string(name)] = value != nullptr ? nlohmann::json(value) : nlohmann::json();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const char* search_path = std::getenv("PATH");
    const std::optional<std::filesystem::path> self = platform::running_executable(
        argc > 0 ? argv[0] : "",
        search_path != nullptr ? std::optional<std::string>(search_path) : std::nullopt);
    // Without its own path the probe has no place for the record, so it fails instead of ending
    // with the agreed code.
    if (!self) {
        return EXIT_FAILURE;
    }
    // Appending keeps earlier runs, which lets a case count how often the probe was started.
    std::ofstream record(self->parent_path() / contract_probe::record_file_name, std::ios::app);
    // Indent -1 keeps the JSON on one line, and a line break inside an argument is written as \n.
    // The replace handler substitutes invalid UTF-8 where dump would otherwise throw.
    record << describe_run(argc, argv).dump(-1, ' ', false,
                                            nlohmann::json::error_handler_t::replace)
           << '\n';
    return record ? contract_probe::exit_code : EXIT_FAILURE;
}
