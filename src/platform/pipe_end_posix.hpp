// Internal to the POSIX back ends: what a PipeEnd holds there, so that the back end
// that makes a pipe can hand its ends to owners.
#pragma once

#include <memory>
#include <utility>

#include "platform/pipe_end.hpp"
#include "posix/posix.hpp"

namespace platform {

class PipeEnd::Owned {
public:
    explicit Owned(posix::UniqueFd fd) : fd(std::move(fd)) {}
    posix::UniqueFd fd;
};

inline PipeEnd owned_pipe_end(posix::UniqueFd fd) {
    return PipeEnd(std::make_unique<PipeEnd::Owned>(std::move(fd)));
}

}  // namespace platform
