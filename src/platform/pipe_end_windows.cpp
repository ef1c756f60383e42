// A pipe end is a HANDLE on one end of a named pipe (spawn_windows.cpp says why
// named). A write to a pipe whose reader has closed it fails with ERROR_NO_DATA
// (or ERROR_BROKEN_PIPE), even a write of nothing, which is how a reader is looked
// for without sending it anything.
#include <windows.h>

#include <utility>

#include "platform/pipe_end.hpp"
#include "platform/pipe_end_windows.hpp"

namespace platform {

class PipeEnd::Owned {
public:
    explicit Owned(windows::UniqueHandle pipe) : pipe(std::move(pipe)) {}
    windows::UniqueHandle pipe;
};

PipeEnd::PipeEnd() = default;
PipeEnd::PipeEnd(std::unique_ptr<Owned> owned) : owned_(std::move(owned)) {}
PipeEnd::PipeEnd(PipeEnd&&) noexcept = default;
PipeEnd& PipeEnd::operator=(PipeEnd&&) noexcept = default;
PipeEnd::~PipeEnd() = default;

PipeEnd::operator bool() const {
    return owned_ && owned_->pipe;
}

NativeHandle PipeEnd::native() const {
    return owned_ ? owned_->pipe.get() : no_handle;
}

void PipeEnd::reset() {
    owned_.reset();
}

bool PipeEnd::reader_gone_now() const {
    DWORD written = 0;
    return !WriteFile(native(), "", 0, &written, nullptr);
}

PipeEnd windows::owned_pipe_end(UniqueHandle pipe) {
    return PipeEnd(std::make_unique<PipeEnd::Owned>(std::move(pipe)));
}

}  // namespace platform
