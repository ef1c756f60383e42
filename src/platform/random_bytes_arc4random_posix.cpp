// The C library's arc4random_buf, which cannot fail.
#include <cstdlib>

#include "platform/random_bytes.hpp"

namespace platform {

// An empty span may carry no pointer, and glibc declares the pointer never null.
bool fill_random(std::span<unsigned char> buffer) {
    if (!buffer.empty()) {
        ::arc4random_buf(buffer.data(), buffer.size());
    }
    return true;
}

}  // namespace platform
