/*
 * Compares cli::debug's text for whole commands with exact strings, so spacing, field order and
 * quoting all count. The matching-rules tests state their expected commands in this same notation,
 * and a change of format shows there too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/debug_render.hpp"

namespace {

// A command without fields renders as its bare name, with no braces.
TEST(DebugRender, OptionalCommandRendersAsNoneOrSome) {
    EXPECT_EQ(cli::debug(std::optional<cli::Commands>{}), "None");
    EXPECT_EQ(cli::debug(std::optional<cli::Commands>{cli::Whoami{}}), "Some(Whoami)");
    EXPECT_EQ(cli::debug(cli::Cli{}), "Cli { command: None }");
}

TEST(DebugRender, FieldsRenderInDeclarationOrderWithTheirTypes) {
    EXPECT_EQ(
        cli::debug(cli::Commands{cli::PsycheWrapper{"quarry", 480, 30, "quarry-session", "0"}}),
        R"(PsycheWrapper { self_id: "quarry", period: 480, gen: 30, session_name: "quarry-session", pulse_psyche: "0" })");
    EXPECT_EQ(cli::debug(cli::Commands{cli::Send{"a\"b\\c\n", std::nullopt, "r", true}}),
              R"(Send { target: "a\"b\\c\n", from: None, reply_to: Some("r"), deferred: true })");
    EXPECT_EQ(
        cli::debug(cli::Commands{
            cli::NewAlarm{"me", "5m", std::filesystem::path("/tmp/x y"), {"a", "b"}}}),
        R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: Some("/tmp/x y"), message: ["a", "b"] })");
}

TEST(DebugRender, LiveRendersItsCommandOneLevelDown) {
    EXPECT_EQ(cli::debug(cli::Commands{cli::Live{cli::live::Start{"x", std::nullopt, false}}}),
              R"(Live { command: Start { id: "x", period: None, pulse_psyche: false } })");
    EXPECT_EQ(cli::debug(cli::LiveCommands{cli::live::ListPsyches{}}), "ListPsyches");
    EXPECT_EQ(cli::debug(cli::LiveCommands{cli::live::Stop{"y", true}}),
              R"(Stop { id: Some("y"), all: true })");
}

}  // namespace
