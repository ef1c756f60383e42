/*
 * Checks how the running program's own file is found on Windows and how a program name is turned
 * into a file, with or without a search path. The test program serves as its own sample: its file
 * is copied into a scratch directory, since the lookup must tell a real program from a text file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/executable_path.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;

fs::path this_program() {
    const std::optional<fs::path> self = platform::running_executable("ignored", std::nullopt);
    if (!self) {
        throw std::runtime_error("the running program's file is unknown");
    }
    return *self;
}

TEST(WindowsRunningExecutable, IsThisTestProgramsOwnFileWhateverArgvSays) {
    const fs::path self = this_program();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.filename(), "platform_windows_test.exe");
    EXPECT_TRUE(fs::equivalent(self, fs::canonical(self)));
    EXPECT_FALSE(self.native().starts_with(LR"(\\?\)")) << self;
    EXPECT_EQ(platform::running_executable("C:\\elsewhere\\other.exe", "C:\\nowhere"), self);
}

// bin\tool.exe is a copy of this program, bin\data.txt no program at all.
class WindowsProgramNames : public platform_test::Scratch {
protected:
    void SetUp() override {
        fs::create_directories(at("bin"));
        fs::create_directories(at("empty"));
        fs::copy_file(this_program(), at("bin") / "tool.exe");
        platform_test::write_file(at("bin") / "data.txt", "text");
    }

    // Canonical paths are compared, so the file must exist; asking for a missing one throws.
    fs::path real(const std::string& name) const { return fs::canonical(at(name)); }
    std::string path_of(const std::string& first, const std::string& second) const {
        return at(first).string() + ";" + at(second).string();
    }
};

TEST_F(WindowsProgramNames, ANameWithADirectoryIsTheFileItNamesExeAddedWhereMissing) {
    EXPECT_EQ(platform::resolve_program_name(at("bin/tool.exe").string(), std::nullopt),
              real("bin/tool.exe"));
    EXPECT_EQ(platform::resolve_program_name(at("bin/tool").string(), std::nullopt),
              real("bin/tool.exe"));
    // The way through "empty" and back must come out as the same canonical path.
    EXPECT_EQ(platform::resolve_program_name(at("empty/../bin/tool").string(), std::nullopt),
              real("bin/tool.exe"));
    // The text file and the directory exist, yet neither is a program, so both are refused like
    // the missing name.
    EXPECT_FALSE(platform::resolve_program_name(at("bin/data.txt").string(), std::nullopt));
    EXPECT_FALSE(platform::resolve_program_name(at("bin/missing").string(), std::nullopt));
    EXPECT_FALSE(platform::resolve_program_name(at("bin").string(), std::nullopt));
}

TEST_F(WindowsProgramNames, ABareNameIsSearchedAlongThePath) {
    EXPECT_EQ(platform::resolve_program_name("tool", path_of("empty", "bin")), real("bin/tool.exe"));
    // The leading semicolon makes an empty first entry, which must not stop the search before it
    // reaches bin.
    EXPECT_EQ(platform::resolve_program_name("tool.exe", ";" + path_of("empty", "bin")),
              real("bin/tool.exe"));
    EXPECT_FALSE(platform::resolve_program_name("data.txt", path_of("empty", "bin")));
    EXPECT_FALSE(platform::resolve_program_name("tool", std::nullopt));
    EXPECT_FALSE(platform::resolve_program_name("tool", ""));
    EXPECT_FALSE(platform::resolve_program_name("", path_of("empty", "bin")));
}

}  // namespace
