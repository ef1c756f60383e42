// The programs the tests of rook start beside it, as each system has them: a
// system program on POSIX systems, the Windows helper child there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rook_test {

struct Program {
    std::filesystem::path path;
    std::vector<std::string> arguments;
};

// A program that sleeps for a minute and is no rook.exe.
Program sleeper();

// A program that exits at once with status 0.
Program quick_exit();

// A program that exits at once with status `code`.
Program exits_with(int code);

}  // namespace rook_test
