/*
 * Small independent helpers that split or normalise text, read files and directories back, and
 * poll a condition; they share no state.
 */
#include "support/support.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace support {

// An empty `part` is found in every text.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string from_text_mode(std::string text) {
    constexpr std::string_view newline = TEXT_MODE_NEWLINE;
    if (newline == "\n") {
        return text;
    }
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Only the whole newline sequence is replaced; a lone CR is copied as it stands.
        if (text.compare(at, newline.size(), newline) == 0) {
            lines += '\n';
            at += newline.size();
        } else {
            lines += text[at++];
        }
    }
    return lines;
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps Windows from translating line ends.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entries_of(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so even a zero limit checks it once. A
    // condition that itself blocks is not cut short.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace support
