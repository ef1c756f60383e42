/*
 * Leaves the search to resolve_program_name, passing on the program's name and search path
 * unchanged.
 */
#include "platform/executable_path.hpp"

namespace platform {

std::optional<std::filesystem::path> running_executable(
    std::string_view program_name, const std::optional<std::string>& search_path) {
    return resolve_program_name(program_name, search_path);
}

}  // namespace platform
