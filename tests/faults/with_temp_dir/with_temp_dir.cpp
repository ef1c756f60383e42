// with_temp_dir DIR PROGRAM [ARG...]: runs PROGRAM with its arguments and this
// environment with its temporary directory set to DIR (TMPDIR, and TMP and TEMP, from
// which Windows names it), in place of this process: its exit code is this one's. The
// fault checks start a Windows build's suites through it: under Wine the emulator's
// own TMPDIR is where Wine keeps its server's socket, so a run's directory may reach
// only the Windows program's environment.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/process_replacement.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: with_temp_dir DIR PROGRAM [ARG...]\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    const std::filesystem::path program(std::u8string(args.front().begin(), args.front().end()));
    const platform::SystemError error = platform::replace_this_process(
        program, args, {{"TMPDIR", dir}, {"TMP", dir}, {"TEMP", dir}});
    std::cerr << "with_temp_dir: " << error.message() << '\n';
    return 127;
}
