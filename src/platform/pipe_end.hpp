// Sole owner of this process's end of a pipe to or from a child it started: closed
// when the owner is released or reset. Only the back ends look at the handle inside.
#pragma once

#include <memory>

#include "platform/native.hpp"

namespace platform {

class PipeEnd {
public:
    // The back end's owner of the handle.
    class Owned;

    PipeEnd();
    explicit PipeEnd(std::unique_ptr<Owned> owned);
    PipeEnd(PipeEnd&&) noexcept;
    PipeEnd& operator=(PipeEnd&&) noexcept;
    ~PipeEnd();

    explicit operator bool() const;
    // no_handle when this owner holds none.
    NativeHandle native() const;
    // Closes the end now.
    void reset();

    // For a write end: whether a reader still holds the other end open somewhere. A
    // process that another thread starts meanwhile may hold a copy for a moment
    // (until its program starts), so only a reader that stays for a short while
    // counts; this call may take that while.
    bool reader_stays() const;

private:
    // Each back end: whether no reader holds the other end now, at one look.
    bool reader_gone_now() const;

    std::unique_ptr<Owned> owned_;
};

}  // namespace platform
