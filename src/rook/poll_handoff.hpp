// What a poll does when the manifest offers a newer executable: a handoff child
// bubbles the decision up (exit 42), a poll under the wrapper defers to it (exit 2),
// and the root of a chain relays: it runs the newer executable as a handoff child
// with the same arguments, lets its output through and ends with its status.
#pragma once

#include <filesystem>
#include <string_view>

#include "rook/invocation.hpp"
#include "rook/io.hpp"

namespace rook {

int bubble_to_parent(std::string_view id, Io io);
int defer_to_wrapper(std::string_view id, Io io);
int relay_to_newer(std::string_view id, const std::filesystem::path& target,
                   const Invocation& invocation, Io io);

// Picks one of the three by the invocation's role in the chain.
int hand_off_poll(std::string_view id, const std::filesystem::path& target,
                  const Invocation& invocation, Io io);

}  // namespace rook
