// Compiled on its own with a consumer's include path: PROBE_HEADER names the header
// whose visibility is checked.
#include PROBE_HEADER
