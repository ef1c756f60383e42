#pragma once

// Harness options as the defaults give them but for one change, so that a row of a
// test table states only what it sets.

#include "harness/options.hpp"

inline harness::Options with(void (*change)(harness::Options&)) {
    harness::Options options;
    change(options);
    return options;
}
