// Helpers that tests in every folder share: plain views of a text, reading files
// back, and waiting a bounded while for a condition. None of them fails a test on
// its own; the caller judges what they return.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Whether `part` occurs in `text`: a plain, case-sensitive search.
bool contains(std::string_view text, std::string_view part);

// The lines of `text` without their '\n'. A last line without '\n' counts; the
// empty text has no lines.
std::vector<std::string> lines_of(const std::string& text);

// What a program wrote to a standard stream in text mode, with this system's
// newline there (CR LF on Windows) read back as '\n'.
std::string from_text_mode(std::string text);

// Every byte of the file at `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The names of the entries of directory `dir`. Throws std::filesystem::filesystem_error
// when `dir` cannot be read.
std::set<std::string> entries_of(const std::filesystem::path& dir);

// Checks `condition` every few milliseconds until it holds (true) or `limit` has
// passed (false). The limit is only there so that a fault cannot hang the test.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace support
