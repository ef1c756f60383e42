// What the probe and the cases that stage it agree on. The probe stands in for the
// newer rook.exe a trampoline hands over to: every run appends one line of JSON to
// a record file beside its own file (found as platform/executable_path.hpp finds the
// running program, so nothing more is asked of whoever starts it) and ends with a
// fixed exit code.
//   {"argv":["...",...],"env":{"BIX_TRAMPOLINE_GUARD":"1"|null,...}}
#pragma once

#include <array>
#include <string_view>

namespace contract_probe {

inline constexpr std::string_view record_file_name = "probe-runs.jsonl";
inline constexpr int exit_code = 7;

// The marker variables a handoff may pass on; the probe records each, null when unset.
inline constexpr std::array<std::string_view, 3> marker_variables = {
    "BIX_TRAMPOLINE_GUARD", "ROOK_HANDOFF_CHILD", "ROOK_UNDER_WRAPPER"};

}  // namespace contract_probe
