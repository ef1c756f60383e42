// Writing a whole buffer to a descriptor, as the file back ends of the platform layer
// all must: a write the system cuts short is carried on, one a signal interrupts is
// retried.
#pragma once

#include <string_view>
#include <system_error>

namespace posix {

// Writes every byte of `bytes` to `fd`; the error of the write that failed, or of a
// write that took nothing (ENOSPC then), else an empty code.
std::error_code write_all(int fd, std::string_view bytes);

}  // namespace posix
