// Bytes nobody can predict, from the system's cryptographic source; each back end
// names the source it draws from.
#pragma once

#include <span>

namespace platform {

// False when the source failed; `buffer` is then not to be used.
bool fill_random(std::span<unsigned char> buffer);

}  // namespace platform
