/*
 * Checks how handoff::extract_install_path finds the install path of one plugin in a parsed JSON
 * manifest. The lookup goes from plugins to the key bix@kettle, takes the first record of that
 * array and reads its installPath string. A missing or wrongly typed step gives an empty optional.
 * The parameterised test compares results by value, and the last test checks that the result
 * points into the manifest.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"

namespace {

struct ManifestCase {
    const char* name;
    const char* manifest;
    // nullopt means no path was found, which differs from "": an empty installPath string still
    // counts as present.
    std::optional<std::string> expected;
};

class ExtractInstallPath : public testing::TestWithParam<ManifestCase> {};

TEST_P(ExtractInstallPath, FollowsTheLookupChain) {
    const nlohmann::json manifest = nlohmann::json::parse(GetParam().manifest);
    const std::optional<std::string_view> found = handoff::extract_install_path(manifest);
    EXPECT_EQ(found.has_value(), GetParam().expected.has_value());
    // Dereferencing an empty optional is undefined, and a mismatch in presence has already been
    // recorded by the check above.
    if (found && GetParam().expected) {
        EXPECT_EQ(*found, *GetParam().expected);
    }
}

// Only record 0 is consulted: with a first record holding just version and a second holding
// /second, the answer is nullopt. The names become test name suffixes, so they must be unique and
// use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ExtractInstallPath,
    testing::Values(
        ManifestCase{"valid",
                     R"({"version":2,"plugins":{"bix@kettle":[{"installPath":"/path/to/bix","version":"1.8.5"}]}})",
                     "/path/to/bix"},
        ManifestCase{"other_plugin_only", R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})",
                     std::nullopt},
        ManifestCase{"escaped_backslashes",
                     R"({"version":2,"plugins":{"bix@kettle":[{"installPath":"C:\\Users\\me\\bix","version":"test-bin-b","scope":"user"}]}})",
                     R"(C:\Users\me\bix)"},
        ManifestCase{"manifest_is_array", R"([{"plugins":{}}])", std::nullopt},
        ManifestCase{"manifest_is_string", R"("plugins")", std::nullopt},
        ManifestCase{"manifest_is_null", "null", std::nullopt},
        ManifestCase{"plugins_is_array", R"({"plugins":[{"bix@kettle":[]}]})", std::nullopt},
        ManifestCase{"entry_is_object", R"({"plugins":{"bix@kettle":{"installPath":"/a"}}})", std::nullopt},
        ManifestCase{"entry_is_empty_array", R"({"plugins":{"bix@kettle":[]}})", std::nullopt},
        ManifestCase{"only_first_record_counts",
                     R"({"plugins":{"bix@kettle":[{"version":"1"},{"installPath":"/second"}]}})", std::nullopt},
        ManifestCase{"first_record_not_object", R"({"plugins":{"bix@kettle":["/a",{"installPath":"/b"}]}})",
                     std::nullopt},
        ManifestCase{"install_path_null", R"({"plugins":{"bix@kettle":[{"installPath":null}]}})", std::nullopt},
        ManifestCase{"install_path_number", R"({"plugins":{"bix@kettle":[{"installPath":7}]}})", std::nullopt},
        ManifestCase{"install_path_empty_is_present", R"({"plugins":{"bix@kettle":[{"installPath":""}]}})", ""},
        ManifestCase{"install_path_not_trimmed", R"({"plugins":{"bix@kettle":[{"installPath":" rel/./x/ "}]}})",
                     " rel/./x/ "},
        ManifestCase{"key_case_sensitive", R"({"Plugins":{"bix@kettle":[{"installPath":"/a"}]}})", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(ExtractInstallPath, ViewsTheStringInsideTheManifest) {
    const nlohmann::json manifest = nlohmann::json::parse(R"({"plugins":{"bix@kettle":[{"installPath":"/p"}]}})");
    const std::string& stored = manifest["plugins"]["bix@kettle"][0]["installPath"].get_ref<const std::string&>();
    const std::optional<std::string_view> found = handoff::extract_install_path(manifest);
    ASSERT_TRUE(found.has_value());
    // Compares addresses, since a copy would have equal text. The view is therefore valid only as
    // long as the manifest lives unchanged.
    EXPECT_EQ(found->data(), stored.data());
}

}  // namespace
