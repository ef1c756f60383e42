// Markers that name an agent, found as the integration cases find them: the tag, then
// the whole id, then the end of the text or a byte that cannot continue an id. What
// follows is the program's own ("HANDOFF_BUBBLE:a (a newer executable is waiting)"
// carries the marker of `a`; "HANDOFF_BUBBLE:ab" does not).
#pragma once

#include <cstddef>
#include <string_view>

namespace handoff_contract {

// An ASCII letter, digit, '-', '_' or '.': a byte that an id may hold anywhere, so one
// that follows an id in a text makes it part of a longer one.
bool continues_an_id(char c);

// Where the first marker `tag` + `id` starts in `text`; npos when there is none.
std::size_t find_marker(std::string_view text, std::string_view tag, std::string_view id);

bool has_marker(std::string_view text, std::string_view tag, std::string_view id);

// The line of `text`, without its line feed, that holds the first such marker; empty
// when there is none.
std::string_view marker_line(std::string_view text, std::string_view tag, std::string_view id);

}  // namespace handoff_contract
