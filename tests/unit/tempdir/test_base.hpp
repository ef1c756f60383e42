// The base directory these tests work in: one of their own, made in /tmp (which
// every system keeps reachable by all users) rather than in the caller's TMPDIR,
// which may be private, missing or read-only. Searchable by others, so that a probe
// that drops root's privileges can still reach what it is given below it.
#pragma once

#include <filesystem>
#include <system_error>

#include "tempdir/temp_dir.hpp"

namespace tempdir_test {

inline tempdir::TempDir make_test_base() {
    auto outcome = tempdir::TempDir::create_in("/tmp", "tempdir-test-");
    if (!outcome) {
        throw std::system_error(outcome.error().code, "create a test base in /tmp");
    }
    tempdir::TempDir base = std::move(outcome).value();
    std::filesystem::permissions(base.path(), std::filesystem::perms(0711));
    return base;
}

}  // namespace tempdir_test
