// Bytes nobody can predict, from the system's cryptographic source: getrandom on
// Linux, arc4random_buf where the C library has it, else /dev/urandom read in full.
#pragma once

#include <span>

namespace platform {

// False when the source failed; `buffer` is then not to be used.
bool fill_random(std::span<unsigned char> buffer);

}  // namespace platform
