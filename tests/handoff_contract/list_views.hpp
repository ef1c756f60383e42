// Whether `list` shows a perch online or offline, told only by which of its three
// views include the perch's id: `list` shows the online perches, `list --all` every
// perch and `list --offline` the offline ones. How a line tags its entry is the
// program's own choice and is never read.
#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

namespace handoff_contract {

enum class ListedAs {
    online,        // shown by `list` and `list --all`, not by `list --offline`
    offline,       // shown by `list --all` and `list --offline`, not by `list`
    absent,        // shown by none of them
    inconsistent,  // any other mix: the views contradict each other
};

// "listed online", "listed offline", "not listed", "listed inconsistently".
std::string_view describe(ListedAs listed);

// The standard output of the three views of one rookery.
struct ListViews {
    std::string plain;    // list
    std::string all;      // list --all
    std::string offline;  // list --offline
};

// The standard output of `list` (flag empty) or `list <flag>` in the sandbox `home`. A
// run that does not end by itself within 20 seconds, or does not exit 0, fails the case
// at `where`.
std::string list_output(const std::filesystem::path& home, std::string_view flag,
                        std::source_location where = std::source_location::current());

// Some line of `output` ends with `id`, which is all of the line or follows a byte
// that cannot continue an id (anything but an ASCII letter, digit, '-', '_' or '.'):
// what comes before that byte, a tag or bytes that were not UTF-8, is no part of the
// entry.
bool lists_entry(const std::string& output, std::string_view id);

ListedAs listed_as(const ListViews& views, std::string_view id);

// The three views of `home` run now (as list_output runs them) and what they make of `id`.
ListedAs listed_as(const std::filesystem::path& home, std::string_view id,
                   std::source_location where = std::source_location::current());

}  // namespace handoff_contract
