// The handoff library's two decisions, called directly on literal inputs.
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"
#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"

namespace handoff_integration {
namespace {

// Turns a syntax error in a test's own JSON text into an ordinary assertion failure with the
// parser's message. harness::fail raises, so the handler needs no return value.
nlohmann::json parse_manifest(std::string_view manifest_text) {
    try {
        return nlohmann::json::parse(manifest_text);
    } catch (const nlohmann::json::parse_error& error) {
        harness::fail(error.what());
    }
}

}  // namespace

// The path must come from the entry listed under "bix@kettle" and be returned unchanged.
INTEGRATION_CASE(extract_from_valid_manifest) {
    const nlohmann::json manifest = parse_manifest(
        R"({"version":2,"plugins":{"bix@kettle":[{"installPath":"/path/to/bix","version":"1.8.5"}]}})");
    harness::assert_eq(handoff::extract_install_path(manifest),
                       std::optional<std::string_view>("/path/to/bix"));
}

// The manifest is well formed but lists another plugin only. The answer must be an empty optional,
// not that plugin's "/x".
INTEGRATION_CASE(extract_from_missing_plugin) {
    const nlohmann::json manifest =
        parse_manifest(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
    harness::assert_eq(handoff::extract_install_path(manifest), std::optional<std::string_view>());
}

// Nothing here creates the path, so equal paths must count as the same file without the file
// having to exist.
INTEGRATION_CASE(is_same_file_literal_path_equality) {
    const std::filesystem::path p = "/some/path/rook.exe";
    if (!handoff::is_same_file(p, p)) {
        harness::fail("assertion failed: handoff::is_same_file(&p, &p)");
    }
}

// The two paths share a file name and differ in their directory. Neither is created here, and
// failing to find both must not be taken for a match.
INTEGRATION_CASE(is_same_file_nonexistent_pair_returns_false) {
    const std::filesystem::path a = "/nonexistent/a/rook.exe";
    const std::filesystem::path b = "/nonexistent/b/rook.exe";
    if (handoff::is_same_file(a, b)) {
        harness::fail("assertion failed: !handoff::is_same_file(&a, &b)");
    }
}

}  // namespace handoff_integration
