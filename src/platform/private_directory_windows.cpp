// A private directory gets its security descriptor as it is made, so there is no
// moment in which it stands open with what it would inherit: a protected DACL (so
// nothing is inherited from the parent) whose one entry gives the user this process
// runs as full access, passed on to whatever is made inside.
#include <windows.h>
#include <sddl.h>

#include <array>
#include <optional>
#include <string>

#include "platform/current_user_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/local_memory_windows.hpp"
#include "platform/private_directory.hpp"
#include "platform/random_bytes.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using windows::LocalMemory;

// Only name collisions use up attempts; other errors end the search at once.
constexpr int unique_name_attempts = 100;

// Turns the user's SID into text, sets it into an SDDL string and has Windows parse that into a
// descriptor. For the SID S-1-5-18 the string would be "D:P(A;OICI;FA;;;S-1-5-18)": P blocks
// inheritance from the parent, OICI passes the entry on to files and subdirectories, FA is full
// access.
SystemResult<LocalMemory<void>> private_security_descriptor() {
    SystemResult<windows::SidBuffer> user = windows::current_user_sid();
    if (!user) {
        return user.error();
    }
    LPWSTR raw_sid = nullptr;
    if (!ConvertSidToStringSidW(user->get(), &raw_sid)) {
        return windows::failed_with_last_error("describe the user of", "this process");
    }
    // Windows allocated this string, so it gets an owner before building the SDDL text can throw.
    const LocalMemory<wchar_t> sid(raw_sid);
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid.get()) + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return windows::failed_with_last_error("describe the user of", "this process");
    }
    return LocalMemory<void>(descriptor);
}

// Makes one directory and returns an empty error code on success. The attributes only borrow the
// descriptor, so one descriptor can serve several calls.
std::error_code create_with(const fs::path& path, const LocalMemory<void>& descriptor) {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    if (!CreateDirectoryW(path.c_str(), &attributes)) {
        return windows::last_error_code();
    }
    return {};
}

// Eight characters out of 36, about 2.8 trillion combinations. Each random byte picks one by its
// remainder: 200 % 36 is 20, which gives 'u'. Absent when no random bytes could be had.
std::optional<std::string> random_suffix() {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 8> random{};
    if (!fill_random(random)) {
        return std::nullopt;
    }
    std::string suffix;
    for (const unsigned char byte : random) {
        suffix += letters[byte % letters.size()];
    }
    return suffix;
}

}  // namespace

SystemResult<void> create_private_directory(const fs::path& path) {
    SystemResult<LocalMemory<void>> descriptor = private_security_descriptor();
    if (!descriptor) {
        // Keeps only the cause; the operation and path are the caller's, not those of the
        // descriptor step.
        return SystemError{descriptor.error().code, "create", path};
    }
    if (std::error_code error = create_with(path, *descriptor)) {
        return SystemError{error, "create", path};
    }
    return {};
}

SystemResult<fs::path> create_unique_private_directory(const fs::path& base,
                                                       std::string_view prefix) {
    const std::string operation = "create a directory in";
    // Built once, before the loop, as every attempt uses the same descriptor.
    SystemResult<LocalMemory<void>> descriptor = private_security_descriptor();
    if (!descriptor) {
        return SystemError{descriptor.error().code, operation, base};
    }
    const std::optional<std::wstring> wide_prefix = windows::to_utf16(prefix);
    if (!wide_prefix) {
        return SystemError{std::make_error_code(std::errc::invalid_argument), operation, base};
    }
    std::error_code error;
    for (int attempt = 0; attempt < unique_name_attempts; ++attempt) {
        const std::optional<std::string> suffix = random_suffix();
        if (!suffix) {
            return SystemError{std::make_error_code(std::errc::io_error), operation, base};
        }
        // The suffix is plain ASCII, so widening it character by character is a correct
        // conversion.
        fs::path candidate = base / (*wide_prefix + std::wstring(suffix->begin(), suffix->end()));
        error = create_with(candidate, *descriptor);
        if (!error) {
            return candidate;
        }
        // Creation itself tests whether the name is free, so no other process can take it between
        // a check and the making. Only a taken name is worth another suffix.
        if (error != std::errc::file_exists) {
            break;
        }
    }
    // After a run of collisions this is the last file_exists; otherwise it is the error that broke
    // the loop.
    return SystemError{error, operation, base};
}

fs::path system_temporary_directory() {
    using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
    // Where it exists it keeps SYSTEM's files out of the shared Windows\Temp.
    const auto newer = reinterpret_cast<GetTempPath2>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD length = newer != nullptr
                             ? newer(static_cast<DWORD>(buffer.size()), buffer.data())
                             : GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // On success the length leaves out the terminating null; when the buffer is too small it is
    // the size needed, null included. Hence a value not below the buffer's size means no path was
    // written.
    if (length == 0 || length >= buffer.size()) {
        return fs::path(L"C:\\Windows\\Temp");
    }
    buffer.resize(length);
    fs::path path(buffer);
    // Windows ends the path with a backslash, which leaves no filename: "C:\Temp\" becomes
    // "C:\Temp", while a root such as "C:\" stays as it is.
    return path.has_filename() ? path : path.parent_path();
}

}  // namespace platform
