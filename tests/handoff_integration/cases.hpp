// The bodies of the twenty cases. Each fails by raising harness::AssertionFailure
// and passes by returning; case_table.hpp registers them with the harness.
#pragma once

namespace handoff_integration {

// Library-level checks
void extract_from_valid_manifest();
void extract_from_missing_plugin();
void is_same_file_literal_path_equality();
void is_same_file_nonexistent_pair_returns_false();

// Trampoline
void trampoline_forwards_to_new_binary();
void trampoline_guard_breaks_infinite_loop();

// Pass-through
void handoff_none_when_manifest_missing_passes_through();
void handoff_none_when_manifest_malformed_passes_through();
void handoff_none_when_bix_kettle_missing();
void handoff_none_when_installpath_has_no_binary();
void handoff_none_when_installpath_points_to_same_binary();

// Handoff child
void handoff_child_env_bypasses_duplicate_guard();
void handoff_child_does_not_wipe_inbox();
void handoff_child_defers_via_sentinel_exit_code();
void chain_root_still_uses_stdio_relay();

// Under wrapper
void under_wrapper_env_causes_exit_2_and_defer_tag();
void under_wrapper_env_without_handoff_polls_normally();

// Psyche layout
void nested_psyche_layout();
void psyche_relocate_on_start();

// Legacy wrapper argv
void psyche_wrapper_5arg_argv_backward_compat();

}  // namespace handoff_integration
