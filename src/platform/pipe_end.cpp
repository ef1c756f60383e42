// What every back end shares of a pipe end: how long a reader must stay to count.
#include "platform/pipe_end.hpp"

#include <chrono>
#include <thread>

namespace platform {

bool PipeEnd::reader_stays() const {
    constexpr auto stays_for = std::chrono::milliseconds(250);
    constexpr auto between_looks = std::chrono::milliseconds(5);
    if (!*this) {
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + stays_for;
    while (!reader_gone_now()) {
        if (std::chrono::steady_clock::now() >= until) {
            return true;
        }
        std::this_thread::sleep_for(between_looks);
    }
    return false;
}

}  // namespace platform
