// What a case cannot show on some system, said where it is registered: there the case
// is listed as ignored with the reason (CTest reports it as skipped), and
// CONTRACT.md's platform notes say what that system judges instead.
#pragma once

#include <string_view>

#include "handoff_integration/case_registry.hpp"

namespace handoff_contract {

// The case's options: none, or on Windows (and under Wine, which runs Windows programs
// on the build machine) ignored for `why`.
constexpr handoff_integration::CaseOptions not_on_windows(std::string_view why) {
#ifdef _WIN32
    return handoff_integration::ignored(why);
#else
    (void)why;
    return {};
#endif
}

// Whether a process can be asked to end (SIGTERM) and interrupted (SIGINT) as one, so
// that it decides how: Windows has no such request that any console program heeds
// (platform/process_handle.hpp).
#ifdef _WIN32
inline constexpr bool heeded_requests_to_end = false;
#else
inline constexpr bool heeded_requests_to_end = true;
#endif

// Whether a program's text output ends its lines in CR LF, as Windows' C runtime
// writes a line break to a stream in text mode.
#ifdef _WIN32
inline constexpr bool text_lines_end_in_crlf = true;
#else
inline constexpr bool text_lines_end_in_crlf = false;
#endif

// Whether a case can make symbolic links: Windows makes them only for a privileged or
// developer-mode account, and Wine not at all.
#ifdef _WIN32
inline constexpr bool makes_symbolic_links = false;
#else
inline constexpr bool makes_symbolic_links = true;
#endif

}  // namespace handoff_contract
