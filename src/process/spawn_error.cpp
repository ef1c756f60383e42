/*
 * Pairs an errno value with the text to show for it; a requested stop travels as ECANCELED with
 * fixed wording.
 */
#include "process/spawn_error.hpp"

#include <cerrno>
#include <system_error>

namespace process::detail {

SpawnError os_error(int error_number) {
    return {error_number, std::generic_category().message(error_number) + " (os error " +
                              std::to_string(error_number) + ")"};
}

SpawnError interrupted() {
    return {ECANCELED, "run interrupted"};
}

}  // namespace process::detail
