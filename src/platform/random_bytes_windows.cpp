// The system's preferred generator through BCryptGenRandom, which takes a ULONG
// length: a larger request is served in parts.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "platform/random_bytes.hpp"

namespace platform {

bool fill_random(std::span<unsigned char> buffer) {
    while (!buffer.empty()) {
        const std::size_t part =
            std::min<std::size_t>(buffer.size(), std::numeric_limits<ULONG>::max());
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer.data(), static_cast<ULONG>(part),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            return false;
        }
        buffer = buffer.subspan(part);
    }
    return true;
}

}  // namespace platform
