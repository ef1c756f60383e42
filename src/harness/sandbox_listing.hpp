// What a directory tree holds, as lines of text for a failure report: each entry's
// path below the root (a directory's with a trailing '/'), its kind, a regular file's
// size and, for a small one, its first bytes quoted as the reports quote text, and a
// symbolic link's target. Links are listed, never followed; nothing but a regular
// file is opened, and that without following a link or waiting. Entries are sorted
// by name, each directory's before the next sibling. Bounded: past `max_entries`
// entries or `max_text` bytes of text the rest is only counted, on a last line. A
// part that cannot be read is listed with the reason.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace harness {

struct ListingBounds {
    std::size_t max_entries = 200;
    std::size_t max_text = 6 * 1024;
    std::size_t small_file = 4 * 1024;  // files up to this size show their first bytes
    std::size_t first_bytes = 64;
};

// One line per entry, each "  <path> <kind>[ ...]\n"; "  (empty)\n" for an empty
// tree and "  (cannot be listed: <reason>)\n" when `root` is no readable directory.
std::string list_tree(const std::filesystem::path& root, const ListingBounds& bounds = {});

}  // namespace harness
