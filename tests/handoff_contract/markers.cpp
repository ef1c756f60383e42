#include "handoff_contract/markers.hpp"

#include <string>

namespace handoff_contract {

bool continues_an_id(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

std::size_t find_marker(std::string_view text, std::string_view tag, std::string_view id) {
    const std::string marker = std::string(tag) + std::string(id);
    for (std::size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + 1)) {
        const std::size_t after = at + marker.size();
        if (after == text.size() || !continues_an_id(text[after])) {
            return at;
        }
    }
    return std::string_view::npos;
}

bool has_marker(std::string_view text, std::string_view tag, std::string_view id) {
    return find_marker(text, tag, id) != std::string_view::npos;
}

std::string_view marker_line(std::string_view text, std::string_view tag, std::string_view id) {
    const std::size_t at = find_marker(text, tag, id);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t previous = text.rfind('\n', at);
    const std::size_t start = previous == std::string_view::npos ? 0 : previous + 1;
    const std::size_t end = text.find('\n', at);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace handoff_contract
