// The entry is merged into the DACL the file has, which keeps it from inheriting any
// more of its parent's: what it holds then is what it shows.
#include <aclapi.h>
#include <windows.h>

#include <string>

#include "platform/everyone_write.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/local_memory_windows.hpp"

namespace platform {

// Reads the current DACL, builds a copy with one more entry and writes that back; a failure at any
// step before the last leaves the file as it was.
SystemResult<void> let_everyone_write(const std::filesystem::path& path) {
    std::wstring name = path.native();
    // These security calls return their status directly, whereas CreateWellKnownSid reports
    // through GetLastError.
    const auto refused = [&path](DWORD status) {
        return SystemError{windows::error_of(status), "open to every user", path};
    };
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    DWORD status = GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, &dacl, nullptr, &raw);
    if (status != ERROR_SUCCESS) {
        return refused(status);
    }
    // Frees the descriptor on every return. dacl points into this memory, so it has to outlive the
    // merge.
    const windows::LocalMemory<void> descriptor(raw);
    unsigned char everyone[SECURITY_MAX_SID_SIZE] = {};
    DWORD everyone_size = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &everyone_size)) {
        return refused(GetLastError());
    }
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = FILE_GENERIC_WRITE;
    // GRANT_ACCESS combines with rights Everyone already has, where SET_ACCESS would replace them.
    entry.grfAccessMode = GRANT_ACCESS;
    // On a directory the entry covers the directory alone, not what is created in it.
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries a SID pointer, despite its string type.
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    PACL merged = nullptr;
    status = SetEntriesInAclW(1, &entry, dacl, &merged);
    if (status != ERROR_SUCCESS) {
        return refused(status);
    }
    // The merged list is a separate allocation, released on return.
    const windows::LocalMemory<ACL> owned(merged);
    status = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, merged, nullptr);
    if (status != ERROR_SUCCESS) {
        return refused(status);
    }
    return {};
}

}  // namespace platform
