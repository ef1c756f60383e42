/*
 * Checks how a system call's failure is carried and worded. An error holds a code, an operation
 * and an object, and its message is assembled from whichever of these are filled in. The result
 * type holds either a value or such an error, and the tests build both sides and read each one
 * back.
 */
#include "platform/system_result.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

using platform::SystemError;
using platform::SystemResult;

// A code outside the system's categories, as a layer's own reasons are.
class OwnCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "own"; }
    std::string message(int) const override { return "run interrupted"; }
};

// An error_code keeps only a pointer to its category, so this object must outlive every code built
// on it, hence namespace scope.
const OwnCategory own_category;

struct Rendering {
    const char* label;
    SystemError error;
    std::string expected;
};

class SystemErrorMessage : public testing::TestWithParam<Rendering> {};

TEST_P(SystemErrorMessage, NamesTheOperationTheObjectAndTheReason) {
    EXPECT_EQ(GetParam().error.message(), GetParam().expected);
}

// The "cannot ...:" part appears only when there is an operation, and the object follows it only
// when there is one. The number is added for system and generic codes, so EINVAL ends in "(os
// error 22)", while code 1 of own_category gives its bare text.
INSTANTIATE_TEST_SUITE_P(
    Renderings, SystemErrorMessage,
    testing::Values(
        Rendering{"operation_and_object",
                  {std::error_code(ENOENT, std::system_category()), "start", "/opt/rook.exe"},
                  "cannot start /opt/rook.exe: No such file or directory (os error 2)"},
        Rendering{"operation_alone",
                  {std::error_code(EMFILE, std::system_category()), "open a pipe", {}},
                  "cannot open a pipe: Too many open files (os error 24)"},
        Rendering{"reason_alone", {std::make_error_code(std::errc::invalid_argument), "", {}},
                  "Invalid argument (os error 22)"},
        Rendering{"own_category", {std::error_code(1, own_category), "", {}},
                  "run interrupted"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Failed, TakesTheErrorOfTheCallThatJustFailed) {
    // Setting errno by hand plays the failing call. Nothing may run between this line and
    // failed(), since another library call could overwrite the value.
    errno = EACCES;
    const SystemError error = platform::failed("remove", "/tmp/x");
    EXPECT_EQ(error.code, std::errc::permission_denied);
    EXPECT_EQ(error.operation, "remove");
    EXPECT_EQ(error.object, "/tmp/x");
}

TEST(SystemResult, HoldsTheValueOrTheError) {
    SystemResult<std::unique_ptr<int>> made = std::make_unique<int>(7);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made.value(), 7);
    // Calling value() on an lvalue, as above, leaves the pointer in the result. Only the rvalue
    // call can hand over a move-only value, so it comes last.
    std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 7);

    const SystemResult<std::unique_ptr<int>> refused =
        SystemError{std::make_error_code(std::errc::io_error), "read", "/dev/x"};
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().object, "/dev/x");
}

TEST(SystemResult, OfNothingIsAnErrorOnlyWhenGivenOne) {
    const SystemResult<void> done;
    EXPECT_TRUE(done);
    const SystemResult<void> refused =
        SystemError{std::make_error_code(std::errc::not_a_directory), "remove", "/x"};
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, std::errc::not_a_directory);
}

TEST(SystemResult, ReadingTheMissingSideIsAnAssertionFailure) {
    const SystemResult<int> refused =
        SystemError{std::make_error_code(std::errc::io_error), "read", {}};
    EXPECT_THROW((void)refused.value(), std::exception);
    const SystemResult<int> made = 1;
    EXPECT_THROW((void)made.error(), std::exception);
    EXPECT_THROW((void)SystemResult<void>().error(), std::exception);
}

}  // namespace
