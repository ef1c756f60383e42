// The C library's arc4random_buf, which cannot fail.
#include <cstdlib>

#include "platform/random_bytes.hpp"

namespace platform {

bool fill_random(std::span<unsigned char> buffer) {
    ::arc4random_buf(buffer.data(), buffer.size());
    return true;
}

}  // namespace platform
