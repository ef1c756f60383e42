#include "rook/file_io.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace rook {
namespace fs = std::filesystem;

Error file_error(std::string_view what, const fs::path& path, const std::error_code& error) {
    return Error{std::string(what) + " " + path.string() + ": " + error.message()};
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(content).str();
}

Status write_file_atomically(const fs::path& path, std::string_view content) {
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return file_error("cannot write", temporary, std::make_error_code(std::errc::io_error));
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return file_error("cannot replace", path, error);
    }
    return {};
}

}  // namespace rook
