// What another user can plant for rook to read, on every system: text nested or cut
// to defeat the JSON reader, files too large or no file at all, and text that would
// forge an output line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rook/bounded_json.hpp"
#include "rook/file_io.hpp"
#include "rook/handoff_target.hpp"
#include "rook/info_record.hpp"
#include "rook/printable.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

TEST(BoundedRead, IsRefusedForADirectoryOrAFileOverTheCap) {
    const rook_test::Sandbox sandbox;
    const fs::path directory = sandbox.home() / "installed_plugins.json";
    fs::create_directory(directory);
    EXPECT_FALSE(rook::read_file(directory, rook::max_manifest_size, rook::LastLink::follow));
    const fs::path large = sandbox.home() / "large.json";
    rook_test::write_file(large, std::string(rook::max_manifest_size + 1, ' '));
    EXPECT_FALSE(rook::read_file(large, rook::max_manifest_size, rook::LastLink::follow));
}

std::string nested(std::size_t depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// {"a": {"a": ... 1 } }, as a pretty-printing writer would nest objects.
std::string nested_members(std::size_t depth) {
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) {
        text += "{\"a\": ";
    }
    return text + "1" + std::string(depth, '}');
}

TEST(BoundedJson, NestingBeyondTheLimitIsMalformed) {
    EXPECT_FALSE(rook::parse_bounded_json(nested(rook::max_json_depth, "1")).is_discarded());
    EXPECT_TRUE(rook::parse_bounded_json(nested(rook::max_json_depth + 1, "1")).is_discarded());
    // Members and spaces between the brackets change nothing.
    EXPECT_FALSE(rook::parse_bounded_json(nested_members(rook::max_json_depth)).is_discarded());
    EXPECT_TRUE(rook::parse_bounded_json(nested_members(rook::max_json_depth + 1)).is_discarded());
    // Brackets inside strings do not count.
    EXPECT_FALSE(
        rook::parse_bounded_json("[\"" + std::string(1000, '[') + "\\\"\"]").is_discarded());
    EXPECT_FALSE(rook::parse_info_record(R"({"rook_id":"a","x":)" + nested(1000, "") + "}"));
    EXPECT_FALSE(rook::candidate_from_manifest(
        nested(1000, rook_test::manifest_naming(fs::absolute("/opt/bix")))));
}

// The parser stops at a NUL byte; what follows it must not be ignored.
TEST(BoundedJson, TextWithANulByteIsMalformed) {
    using namespace std::string_literals;
    const std::string garbage = "\0not json {{{"s;
    const std::string record = R"({"rook_id":"a","pid":1})";
    const std::string manifest = rook_test::manifest_naming(fs::absolute("/opt/bix"));
    ASSERT_TRUE(rook::parse_info_record(record));
    ASSERT_TRUE(rook::candidate_from_manifest(manifest));

    EXPECT_TRUE(rook::parse_bounded_json("{}"s + garbage).is_discarded());
    EXPECT_TRUE(rook::parse_bounded_json("\0"s).is_discarded());
    EXPECT_TRUE(rook::parse_bounded_json("[1,\0 2]"s).is_discarded());
    EXPECT_FALSE(rook::parse_info_record(record + garbage));
    EXPECT_FALSE(rook::parse_info_record(record + "\0"s));
    EXPECT_FALSE(rook::candidate_from_manifest(manifest + garbage));
    EXPECT_FALSE(rook::candidate_from_manifest("\0"s + manifest));
    // An escaped NUL inside a string is ordinary JSON.
    EXPECT_FALSE(rook::parse_bounded_json(R"(["a\u0000b"])").is_discarded());
}

TEST(Printable, ControlCharactersCannotStartALine) {
    EXPECT_EQ(rook::printable("/opt/bix\nHANDOFF_BUBBLE:victim"),
              "/opt/bix\\x0aHANDOFF_BUBBLE:victim");
    EXPECT_EQ(rook::printable("a\rb\x1b[2Kc\x7f"), "a\\x0db\\x1b[2Kc\\x7f");
    EXPECT_EQ(rook::printable("/tmp/rook-test-Ü/rook.exe"), "/tmp/rook-test-Ü/rook.exe");
    EXPECT_EQ(rook::printable("/home/a user/~!#"), "/home/a user/~!#");
}

}  // namespace
