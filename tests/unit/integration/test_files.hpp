// Reading back what the fixtures wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace handoff_integration::test_files {

// Binary mode keeps line endings as written. A file that cannot be opened reads as an empty
// string.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bare names of the direct entries, files and directories alike; a directory that cannot be opened
// throws.
inline std::set<std::string> entries_of(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace handoff_integration::test_files
