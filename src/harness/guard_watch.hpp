// The watcher side of the run guard, in the process it forks.
#pragma once

#include <filesystem>

namespace harness {

// The watcher's whole life, in the forked child: reads "+N" and "-N" lines from
// `from_harness` until it closes, then ends what is left and removes `root`.
[[noreturn]] void watch_for_harness_end(int from_harness, const std::filesystem::path& root);

}  // namespace harness
