// Shared by the back ends of posix/spawn_actions.hpp: the error number a posix_spawn
// planning call returns, as the platform layer's result.
#pragma once

#include <system_error>

#include "platform/system_result.hpp"

namespace platform::detail {

inline SystemResult<void> planned(int error_number, const char* operation) {
    if (error_number == 0) {
        return {};
    }
    return SystemError{std::error_code(error_number, std::system_category()), operation, {}};
}

inline constexpr const char* plan_closing = "plan closing the inherited descriptors of a child";
inline constexpr const char* plan_directory = "plan the working directory of a child";

}  // namespace platform::detail
