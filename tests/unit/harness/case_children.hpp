// The children the harness's cases start in these tests, as each system makes them:
// a shell on POSIX systems, the Windows helper child there. Each leaves a process of
// its own in the child's group (its job, on Windows), as a program under test that
// starts a helper does.
#pragma once

#include <filesystem>

#include "process/process.hpp"

namespace case_children {

// Starts a sleeping grandchild that keeps the child's output open, writes the
// grandchild's id whole into `pid_file`, and waits (for a minute at most).
process::Command waits_beside_a_grandchild(const std::filesystem::path& pid_file);

// Starts a sleeping helper with none of its streams, says the helper's id on its
// output, and exits at once.
process::Command leaves_a_helper();

}  // namespace case_children
