#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows_child.hpp"

namespace {

using platform_test::test_child_program;
using platform_test::WindowsChild;

// The child hands itself over to the helper again, with ROOK_REPLACED=yes added; its
// exit code is the replacement's, or 1000 plus the error of a failed start.
std::optional<DWORD> exit_code_of_replacement(const std::vector<std::string>& target) {
    std::vector<std::string> args{"replace"};
    args.insert(args.end(), target.begin(), target.end());
    const WindowsChild launcher(args);
    return launcher.exit_code_within(30'000);
}

TEST(ProcessReplacement, EndsWithTheExitCodeOfTheProgram) {
    EXPECT_EQ(exit_code_of_replacement({test_child_program().string(), "exit", "42"}), DWORD{42});
}

TEST(ProcessReplacement, GivesTheProgramTheEnvironmentWithTheAdditions) {
    EXPECT_EQ(exit_code_of_replacement(
                  {test_child_program().string(), "has-variable", "ROOK_REPLACED", "yes"}),
              DWORD{0});
}

TEST(ProcessReplacement, ThatCannotStartTheProgramSaysWhy) {
    const std::string missing = (test_child_program().parent_path() / "no-such-program.exe").string();
    EXPECT_EQ(exit_code_of_replacement({missing, "exit", "0"}), DWORD{1000 + ERROR_FILE_NOT_FOUND});
}

}  // namespace
