// The sole owner of a file opened for writing where it is, as a device or FIFO is
// written (a regular file is better replaced whole, see file_replace.hpp): opened
// without creating it and without making it this process's controlling terminal,
// closed when the owner goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/system_result.hpp"

namespace platform {

class FileWriter {
public:
    // The existing file `path`, opened for writing; the system's error when it
    // cannot be.
    static SystemResult<FileWriter> open_existing(const std::filesystem::path& path);

    FileWriter(FileWriter&&) noexcept;
    FileWriter& operator=(FileWriter&&) noexcept;
    ~FileWriter();

    // Writes all of `bytes`, going on where the system took only part of them.
    SystemResult<void> write_all(std::string_view bytes) const;

private:
    struct Native;
    explicit FileWriter(std::unique_ptr<Native> native);

    std::unique_ptr<Native> native_;
};

}  // namespace platform
