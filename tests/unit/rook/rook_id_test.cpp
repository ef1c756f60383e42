/*
 * Checks which strings are accepted as a rook id, that is, as one plain path component. A table
 * pairs each id with the expected verdict, and a separate test looks at the error text of a
 * refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "rook/rookery.hpp"

namespace {

struct IdCase {
    const char* name;
    std::string id;
    bool accepted;
    friend void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }
};

class IdValidation : public testing::TestWithParam<IdCase> {};

TEST_P(IdValidation, AcceptsOnlyPlainComponents) {
    // The status converts to bool explicitly, true meaning accepted, hence the cast before the
    // comparison.
    EXPECT_EQ(static_cast<bool>(rook::check_id(GetParam().id)), GetParam().accepted);
}

// The two length cases sit on either side of the limit: max_id_length characters pass and one more
// fails. The "nul" case gives its length of 3, because building the string from the bare literal
// would stop at the zero byte and test just "a", a valid id.
INSTANTIATE_TEST_SUITE_P(
    Ids, IdValidation,
    testing::Values(IdCase{"lower_case_and_hyphens", "inbox-preserve-test", true},
                    IdCase{"digits_and_underscore", "phase25_relo2", true},
                    IdCase{"inner_dot", "a.b", true},
                    IdCase{"longest", std::string(rook::max_id_length, 'a'), true},
                    IdCase{"empty", "", false}, IdCase{"dot", ".", false},
                    IdCase{"dotdot", "..", false}, IdCase{"hidden", ".hidden", false},
                    IdCase{"slash", "a/b", false}, IdCase{"leading_slash", "/etc", false},
                    IdCase{"parent_escape", "../x", false}, IdCase{"backslash", "a\\b", false},
                    IdCase{"space", "a b", false}, IdCase{"newline", "a\nb", false},
                    IdCase{"nul", std::string("a\0b", 3), false},
                    IdCase{"too_long", std::string(rook::max_id_length + 1, 'a'), false},
                    IdCase{"non_ascii", "caf\xC3\xA9", false}),
    [](const testing::TestParamInfo<IdCase>& info) { return info.param.name; });

TEST(IdValidation, MessageNamesTheId) {
    const rook::Status problem = rook::check_id("../x");
    // Must stop the test if the id was accepted, since the next line reads the error.
    ASSERT_FALSE(problem);
    EXPECT_NE(problem.error().message.find("\"../x\""), std::string::npos)
        << problem.error().message;
}

}  // namespace
