// For the Windows tests of private directories: who the directory's access list lets
// in, checked against the user this process runs as.
#pragma once

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace windows_support {

struct Grant {
    std::vector<unsigned char> sid;
    ACCESS_MASK rights;
};

inline std::vector<unsigned char> sid_bytes(PSID sid) {
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

inline std::vector<unsigned char> token_user() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<unsigned char> buffer(256);
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &size));
    CloseHandle(token);
    return sid_bytes(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// The allow entries of the directory's DACL; an empty list for a null DACL would
// read as "nobody", so that case fails on its own.
inline std::vector<Grant> grants_of(const std::filesystem::path& dir) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoW(dir.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(dacl, nullptr) << "a null DACL lets everyone in";
    std::vector<Grant> grants;
    for (DWORD index = 0; dacl != nullptr && index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (GetAce(dacl, index, &entry) &&
            static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            grants.push_back({sid_bytes(&allowed->SidStart), allowed->Mask});
        }
    }
    LocalFree(descriptor);
    return grants;
}

// Wine keeps no DACL of its own: it makes one up from the host's mode bits, always
// with an entry for SYSTEM, which may do anything anyway. Any other entry but the
// user's is a fault on both.
inline void expect_only_the_user_may_enter(const std::filesystem::path& dir) {
    const std::vector<unsigned char> user = token_user();
    bool user_has_full_access = false;
    for (const Grant& grant : grants_of(dir)) {
        if (grant.sid == user) {
            user_has_full_access = (grant.rights & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
            continue;
        }
        EXPECT_TRUE(IsWellKnownSid(const_cast<unsigned char*>(grant.sid.data()), WinLocalSystemSid))
            << "an entry for someone else, rights " << std::hex << grant.rights;
    }
    EXPECT_TRUE(user_has_full_access);
}

}  // namespace windows_support
