// The system names the running program's file: GetModuleFileNameW, asked again with
// a larger buffer for as long as the name does not fit. Links are resolved by the
// file system, through GetFinalPathNameByHandleW on the opened file.
//
// A program name is resolved as CreateProcessW would: a name with a directory part
// (a separator or a drive) against the working directory, a bare one along the PATH
// (entries separated by ';'); either with ".exe" added when it has no extension of
// its own.
#include <windows.h>

#include <string>

#include "platform/executable_path.hpp"
#include "platform/file_checks.hpp"
#include "platform/handle_windows.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD longest_module_name = 32 * 1024;

std::optional<fs::path> module_file_name() {
    std::wstring name(MAX_PATH, L'\0');
    while (name.size() <= longest_module_name) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name);
        }
        name.resize(name.size() * 2);
    }
    return std::nullopt;
}

// `path` with its links resolved and without the \\?\ prefix the system gives it.
std::optional<fs::path> final_path(const fs::path& path) {
    const windows::UniqueHandle file(CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return std::nullopt;
    }
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file.get(), name.data(),
                                             static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(file.get(), name.data(),
                                           static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= name.size()) {
        return std::nullopt;
    }
    name.resize(length);
    if (name.starts_with(LR"(\\?\UNC\)")) {
        return fs::path(LR"(\\)" + name.substr(8));
    }
    if (name.starts_with(LR"(\\?\)")) {
        return fs::path(name.substr(4));
    }
    return fs::path(name);
}

std::optional<fs::path> runnable(const fs::path& candidate) {
    for (const fs::path& name :
         {candidate, candidate.has_extension() ? fs::path() : fs::path(candidate.native() + L".exe")}) {
        if (!name.empty() && check_may_execute(name)) {
            return final_path(name);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> running_executable(std::string_view, const std::optional<std::string>&) {
    const std::optional<fs::path> module = module_file_name();
    return module ? final_path(*module) : std::nullopt;
}

std::optional<fs::path> resolve_program_name(std::string_view program_name,
                                             const std::optional<std::string>& search_path) {
    const std::optional<std::wstring> name = windows::to_utf16(program_name);
    if (!name || name->empty()) {
        return std::nullopt;
    }
    const fs::path program(*name);
    if (program.has_parent_path() || program.has_root_name()) {
        std::error_code error;
        const fs::path absolute = fs::absolute(program, error);
        return error ? std::nullopt : runnable(absolute);
    }
    const std::optional<std::wstring> path =
        search_path ? windows::to_utf16(*search_path) : std::nullopt;
    if (!path) {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= path->size()) {
        const std::size_t end = std::min(path->find(L';', start), path->size());
        const std::wstring dir = path->substr(start, end - start);
        if (!dir.empty()) {
            if (std::optional<fs::path> found = runnable(fs::path(dir) / program)) {
                return found;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace platform
