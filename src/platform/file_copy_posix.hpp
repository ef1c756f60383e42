// Copying the bytes of one open file into another, the fastest way the system
// offers between the two. A helper of the POSIX back ends (it speaks in
// descriptors), not part of the seam: the seam copies files by name.
#pragma once

#include "platform/system_result.hpp"

namespace platform {

// Copies everything from the current offset of `from` to its end, writing at the
// current offset of `to`; both offsets end past what was copied. The error of the
// read or write that failed.
SystemResult<void> copy_file_contents(int from, int to);

namespace detail {

// The copy through a buffer, which every system can do; shared by the back ends.
SystemResult<void> copy_by_reading(int from, int to);

}  // namespace detail

}  // namespace platform
