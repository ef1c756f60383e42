// The file-system steps of the fixtures and scenarios. Each one either succeeds or
// fails the running case with an assertion failure that carries the error,
// reported at `where`.
#pragma once

#include <filesystem>
#include <source_location>
#include <string_view>

#include "tempdir/temp_dir.hpp"

namespace handoff_integration {

// How the names of the suite's temporary directories start.
inline constexpr std::string_view temp_dir_prefix = "rook-handoff-";

// A new temporary directory, removed with its contents when the owner is released.
tempdir::TempDir make_temp_dir(std::source_location where = std::source_location::current());

// Creates `dir` with every missing parent; an existing directory is no error.
void make_directories(const std::filesystem::path& dir,
                      std::source_location where = std::source_location::current());

// Writes `content` as the whole file at `path`, creating or replacing it.
void write_file(const std::filesystem::path& path, std::string_view content,
                std::source_location where = std::source_location::current());

// True when the metadata of `path` can be read (files and directories alike).
bool path_exists(const std::filesystem::path& path);

}  // namespace handoff_integration
