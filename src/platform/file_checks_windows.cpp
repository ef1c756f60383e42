// May execute: the file opens for FILE_EXECUTE (the DACL's answer, as access(X_OK)
// is the mode's) and is an image CreateProcess would start; a directory is refused
// with the access error CreateProcess gives for one. Ownership is the owner SID of the
// file's security descriptor against the token: the caller's when it is the user or
// the default owner of new files (the Administrators group in an elevated process);
// the administrator's when it is the Administrators group or LocalSystem. Writable by
// everyone: a null DACL, or an allow entry giving a right to change the file to
// Everyone, Users or Authenticated Users.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "platform/current_user_windows.hpp"
#include "platform/file_checks.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/local_memory_windows.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

using windows::LocalMemory;

constexpr ACCESS_MASK changing_rights = FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE |
                                        GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

bool is_well_known(PSID sid, std::initializer_list<WELL_KNOWN_SID_TYPE> kinds) {
    for (const WELL_KNOWN_SID_TYPE kind : kinds) {
        if (IsWellKnownSid(sid, kind)) {
            return true;
        }
    }
    return false;
}

bool is_callers(PSID owner) {
    for (const auto& sid : {windows::current_user_sid(), windows::default_owner_sid()}) {
        if (sid && EqualSid(owner, sid->get())) {
            return true;
        }
    }
    return false;
}

std::string name_of_owner(PSID owner) {
    std::wstring name(256, L'\0');
    std::wstring domain(256, L'\0');
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD domain_size = static_cast<DWORD>(domain.size());
    SID_NAME_USE use{};
    if (LookupAccountSidW(nullptr, owner, name.data(), &name_size, domain.data(), &domain_size,
                          &use)) {
        name.resize(name_size);
        domain.resize(domain_size);
        const std::optional<std::string> text =
            windows::to_utf8(domain.empty() ? name : domain + L"\\" + name);
        if (text) {
            return *text;
        }
    }
    LPWSTR raw = nullptr;
    if (!ConvertSidToStringSidW(owner, &raw)) {
        return "an unknown owner";
    }
    const LocalMemory<wchar_t> text(raw);
    return windows::to_utf8(text.get()).value_or("an unknown owner");
}

bool writable_by_everyone(const ACL* dacl) {
    if (dacl == nullptr) {
        return true;
    }
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), index, &entry)) {
            continue;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID grantee = &allowed->SidStart;
        if ((allowed->Mask & changing_rights) != 0 &&
            is_well_known(grantee, {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid})) {
            return true;
        }
    }
    return false;
}

}  // namespace

SystemResult<void> check_may_execute(const std::filesystem::path& path) {
    const windows::UniqueHandle file(CreateFileW(
        path.c_str(), FILE_EXECUTE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return windows::failed_with_last_error("execute", path);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return SystemError{windows::error_of(ERROR_ACCESS_DENIED), "execute", path};
    }
    DWORD kind = 0;
    if (!GetBinaryTypeW(path.c_str(), &kind)) {
        return SystemError{windows::error_of(ERROR_BAD_EXE_FORMAT), "execute", path};
    }
    return {};
}

SystemResult<Ownership> ownership_of(const std::filesystem::path& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD status = GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &owner, nullptr, &dacl, nullptr, &raw);
    if (status != ERROR_SUCCESS) {
        return SystemError{windows::error_of(status), "examine", path};
    }
    const LocalMemory<void> descriptor(raw);
    if (owner == nullptr) {
        return SystemError{windows::error_of(ERROR_INVALID_OWNER), "examine", path};
    }
    return Ownership{is_callers(owner),
                     is_well_known(owner, {WinBuiltinAdministratorsSid, WinLocalSystemSid}),
                     name_of_owner(owner), writable_by_everyone(dacl)};
}

}  // namespace platform
