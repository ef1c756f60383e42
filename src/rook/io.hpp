// The two streams a command talks through; main binds them to the process's own.
#pragma once

#include <ostream>

namespace rook {

struct Io {
    std::ostream& out;
    std::ostream& err;
};

}  // namespace rook
