// SIGPIPE and SIGXFSZ are ignored rather than handled, so that the write that meets
// them fails with EPIPE or EFBIG.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.hpp"

namespace platform {
namespace {

// The bytes written, or -1 with errno; a signal does not cut the write short.
ssize_t write_once(int fd, std::string_view bytes) noexcept {
    ssize_t written = -1;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written;
}

}  // namespace

bool standard_output_is_open() {
    return ::fcntl(STDOUT_FILENO, F_GETFD) >= 0;
}

bool standard_output_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void report_lost_output_as_errors() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

SystemResult<void> write_standard_output(std::string_view bytes) {
    const ssize_t written = write_once(STDOUT_FILENO, bytes);
    if (written < 0) {
        return failed("write to standard output");
    }
    if (static_cast<std::size_t>(written) < bytes.size()) {
        return SystemError{
            std::make_error_code(std::errc::io_error), "write to standard output", {}};
    }
    return {};
}

void write_standard_error(std::string_view text) noexcept {
    [[maybe_unused]] const ssize_t ignored = write_once(STDERR_FILENO, text);
}

}  // namespace platform
