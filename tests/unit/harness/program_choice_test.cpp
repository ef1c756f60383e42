/*
 * Checks which executable choose_program picks from three sources: the command line, an
 * environment variable and a path built in, in that order of precedence. For each row the fixture
 * makes a fresh temporary directory with runnable copies of a demo, a plain text file and a
 * directory named like a program, then moves the process into it. The row's relative paths are
 * completed against that directory, and the outcome is either the expected path or an error of a
 * given kind. The working directory and the environment belong to the whole process, so TearDown
 * has to restore the one and clear the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "demo_process.hpp"
#include "harness/program_choice.hpp"
#include "platform/environment.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"
#include "text/utf8.hpp"

namespace {

namespace fs = std::filesystem;

// A path as the command line gives it, in UTF-8.
constexpr const char* non_ascii = "\xc3\xbcn\xc3\xaf/rook.exe";

struct Choice {
    const char* name;
    const char* built_in;        // relative to the test's directory; "" for none
    const char* from_variable;   // nullptr: the variable is unset
    const char* from_command;    // nullptr: no --program
    const char* chosen;          // relative to the test's directory, when one is chosen
    // Has three states: empty when a program is chosen, true for an error of kind usage, false for
    // one of kind run_broken.
    std::optional<bool> usage_error;  // set when the choice is refused
    const char* message_part;

    friend void PrintTo(const Choice& param, std::ostream* out) { *out << param.name; }
};

class ChoosingTheProgram : public testing::TestWithParam<Choice> {
protected:
    // Builds the files first and changes directory last. A fatal failure on the way leaves before_
    // empty, which tells TearDown that there is nothing to go back to.
    void SetUp() override {
        auto created = tempdir::TempDir::create("harness-program-");
        ASSERT_TRUE(created);
        // The optional lets the fixture exist before its directory does, because create() can fail
        // and is called only here.
        dir_.emplace(std::move(created).value());
        // Programs this system runs: copies of a demo.
        for (const char* name : {"built/rook.exe", "other/rook.exe", "other/tool", non_ascii}) {
            const fs::path program = dir() / text::path_from_utf8(name);
            fs::create_directories(program.parent_path());
            fs::copy_file(demo::outcomes_demo, program);
        }
        fs::create_directories(dir() / "plain");
        // Has the right name but is not made executable, for the rows that tell a file that exists
        // from one that can run.
        std::ofstream(dir() / "plain/rook.exe") << "plain text\n";
        // A directory that bears the program's name, so the name alone cannot make it pass.
        fs::create_directories(dir() / "folder/rook.exe");
        before_ = fs::current_path();
        // Makes a relative --program such as "other/rook.exe" resolve inside the test's directory.
        fs::current_path(dir());
    }
    void TearDown() override {
        // Keeps the value one row sets from reaching the next, where nullptr stands for an unset
        // variable.
        platform::unset_variable(variable);
        if (!before_.empty()) {
            // Must happen before the fixture's members are destroyed: the temporary directory
            // should not be the working directory when it is removed.
            fs::current_path(before_);
        }
    }

    fs::path dir() const { return dir_->path(); }
    // `part` with "{dir}" standing for the test's directory and '/' for the system's
    // separator.
    std::string expected_part(std::string part) const {
        // Separators are swapped before "{dir}" is filled in, so the directory's own text goes in
        // untouched. The cast is there because the separator is a wide character on Windows.
        std::replace(part.begin(), part.end(), '/',
                     static_cast<char>(fs::path::preferred_separator));
        const std::size_t at = part.find("{dir}");
        // 5 is the length of "{dir}".
        return at == std::string::npos ? part : part.replace(at, 5, dir().string());
    }
    std::string at(const char* relative) const {
        // An empty name stays empty. Joined to the directory it would give the directory itself,
        // and the rows for no built-in path and for an empty variable would test something else.
        return *relative == '\0' ? "" : (dir() / text::path_from_utf8(relative)).string();
    }

    // The rows repeat this name in their expected messages, so the two must change together.
    static constexpr const char* variable = "HARNESS_TEST_PROGRAM";
    std::optional<tempdir::TempDir> dir_;
    fs::path before_;
};

TEST_P(ChoosingTheProgram, TakesTheCommandLineThenTheVariableThenTheBuiltIn) {
    const Choice& choice = GetParam();
    const std::string built_in = at(choice.built_in);
    if (choice.from_variable != nullptr) {
#ifdef _WIN32
        if (*choice.from_variable == '\0') {
            GTEST_SKIP() << "platform::set_variable with an empty value removes the variable "
                            "from the C runtime's environment on Windows";
        }
#endif
        platform::set_variable(variable, at(choice.from_variable));
    }
    std::optional<std::string> from_command;
    if (choice.from_command != nullptr) {
        // Relative to the working directory, as a user types it.
        from_command = choice.from_command;
    }
    auto chosen = harness::choose_program({built_in, "rook.exe", variable}, from_command);
    // Asks whether the optional is set, not whether it is true: a row with false also expects an
    // error.
    if (choice.usage_error) {
        ASSERT_TRUE(std::holds_alternative<harness::HarnessError>(chosen));
        const auto& problem = std::get<harness::HarnessError>(chosen);
        EXPECT_EQ(problem.kind, *choice.usage_error ? harness::HarnessError::Kind::usage
                                                    : harness::HarnessError::Kind::run_broken);
        EXPECT_NE(problem.message.find(expected_part(choice.message_part)), std::string::npos)
            << problem.message;
    } else {
        ASSERT_TRUE(std::holds_alternative<fs::path>(chosen))
            << std::get<harness::HarnessError>(chosen).message;
        // The expected path is absolute even where --program was relative, so the choice must come
        // back completed against the working directory.
        EXPECT_EQ(std::get<fs::path>(chosen),
                  (dir() / text::path_from_utf8(choice.chosen)).make_preferred());
    }
}

// In command_line_over_both the variable names the file that cannot run, so the row also shows
// that a source that is passed over is not checked. The last row does the same for an empty
// variable, an error by itself but not under --program. In wrong_name the file is a runnable copy,
// which leaves its name as the sole reason to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Programs, ChoosingTheProgram,
    testing::Values(
        Choice{"built_in", "built/rook.exe", nullptr, nullptr, "built/rook.exe", {}, ""},
        Choice{"variable_over_built_in", "built/rook.exe", "other/rook.exe", nullptr,
               "other/rook.exe", {}, ""},
        Choice{"command_line_over_both", "built/rook.exe", "plain/rook.exe", "other/rook.exe",
               "other/rook.exe", {}, ""},
        Choice{"missing", "built/rook.exe", nullptr, "gone/rook.exe", "", false,
               "gone/rook.exe (from --program) cannot be run: No such file or directory"},
        Choice{"not_executable", "built/rook.exe", "plain/rook.exe", nullptr, "", false,
               "plain/rook.exe (from the variable HARNESS_TEST_PROGRAM) cannot be run: not "
               "executable"},
        Choice{"a_directory", "folder/rook.exe", nullptr, nullptr, "", false,
               "(from the path fixed at build time) cannot be run: not a regular file"},
        Choice{"wrong_name", "built/rook.exe", nullptr, "other/tool", "", true,
               "must be a file named rook.exe, got {dir}"},
        Choice{"none_at_all", "", nullptr, nullptr, "", false,
               "give --program PATH or set HARNESS_TEST_PROGRAM"},
        // As an empty --program= is: a pipeline that set the variable to nothing has
        // lost the path it meant, which the built-in one must not silently replace.
        Choice{"empty_variable", "built/rook.exe", "", nullptr, "", true,
               "the variable HARNESS_TEST_PROGRAM is set but empty"},
        Choice{"non_ascii_directory", "built/rook.exe", nullptr, non_ascii,
               non_ascii, {}, ""},
        Choice{"empty_variable_under_command_line", "built/rook.exe", "", "other/rook.exe",
               "other/rook.exe", {}, ""}),
    [](const auto& info) { return info.param.name; });

// With no program described, the choice is an empty path and not an error, but a --program given
// anyway is a usage error, even for a plausible name.
TEST(ChoosingNoProgram, RefusesProgramForATableThatTestsNone) {
    auto none = harness::choose_program({}, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<fs::path>(none));
    EXPECT_TRUE(std::get<fs::path>(none).empty());
    auto refused = harness::choose_program({}, "rook.exe");
    ASSERT_TRUE(std::holds_alternative<harness::HarnessError>(refused));
    EXPECT_EQ(std::get<harness::HarnessError>(refused).kind, harness::HarnessError::Kind::usage);
}

}  // namespace
