// A pipe end is a descriptor; its write end reports an error (some systems: a
// hang-up) once no read end is left open anywhere.
#include <poll.h>

#include "platform/pipe_end.hpp"
#include "platform/pipe_end_posix.hpp"

namespace platform {

PipeEnd::PipeEnd() = default;
PipeEnd::PipeEnd(std::unique_ptr<Owned> owned) : owned_(std::move(owned)) {}
PipeEnd::PipeEnd(PipeEnd&&) noexcept = default;
PipeEnd& PipeEnd::operator=(PipeEnd&&) noexcept = default;
PipeEnd::~PipeEnd() = default;

PipeEnd::operator bool() const {
    return owned_ && owned_->fd;
}

NativeHandle PipeEnd::native() const {
    return owned_ ? owned_->fd.get() : no_handle;
}

void PipeEnd::reset() {
    owned_.reset();
}

bool PipeEnd::reader_gone_now() const {
    pollfd writable{native(), POLLOUT, 0};
    return ::poll(&writable, 1, 0) < 0 || (writable.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace platform
