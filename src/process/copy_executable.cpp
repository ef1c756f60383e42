/*
 * Leaves the copying to the platform's whole-file replacement and rewords its failures, except
 * those about the source, to name the destination.
 */
#include "process/copy_executable.hpp"

#include "platform/file_replace.hpp"

namespace process {

platform::SystemResult<void> copy_executable(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
    platform::SystemResult<void> copied = platform::replace_with_copy(to, from);
    if (copied || copied.error().object == from) {
        return copied;
    }
    return platform::SystemError{copied.error().code, "write the copy", to};
}

}  // namespace process
