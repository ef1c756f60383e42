// The probe staged as rook.exe: records how it was started, then exits with the
// agreed code or ends by the signal it was asked to (probe_contract.hpp).
#include <csignal>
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
    nlohmann::json& env = run["env"];
    env = nlohmann::json::object();
    for (const std::string_view name : contract_probe::marker_variables) {
        const char* value = std::getenv(std::string(name).c_str());
        env[std::string(name)] = value != nullptr ? nlohmann::json(value) : nlohmann::json();
    }
    return run;
}

// The signal the case asked it to end by, if any.
std::optional<int> ending_signal(const std::filesystem::path& dir) {
    std::ifstream file(dir / contract_probe::signal_file_name);
    int signal = 0;
    if (file >> signal && signal > 0) {
        return signal;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const char* search_path = std::getenv("PATH");
    const std::optional<std::filesystem::path> self = platform::running_executable(
        argc > 0 ? argv[0] : "",
        search_path != nullptr ? std::optional<std::string>(search_path) : std::nullopt);
    if (!self) {
        return EXIT_FAILURE;
    }
    std::ofstream record(self->parent_path() / contract_probe::record_file_name, std::ios::app);
    record
        << describe_run(argc, argv).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
    if (!record) {
        return EXIT_FAILURE;
    }
    record.close();
    if (const std::optional<int> signal = ending_signal(self->parent_path())) {
        std::signal(*signal, SIG_DFL);
        std::raise(*signal);
    }
    return contract_probe::exit_code;
}
