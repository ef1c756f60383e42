/*
 * Reads two SIDs from this process's access token: its user, and the owner given by default to
 * objects it creates. Both take the same path: the token data is fetched into a temporary buffer,
 * and the SID inside is copied out.
 */
#include "platform/current_user_windows.hpp"

#include <cstring>

#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"

namespace platform::windows {
namespace {

SystemResult<std::vector<unsigned char>> token_information(TOKEN_INFORMATION_CLASS kind) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        return failed_with_last_error("read the token of", "this process");
    }
    const UniqueHandle token(raw);
    DWORD size = 0;
    // Expected to fail for want of a buffer; it is called only to learn the size, which stays 0 if
    // even that fails.
    GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), kind, buffer.data(), size, &size)) {
        return failed_with_last_error("read the token of", "this process");
    }
    return buffer;
}

// The SID pointer leads into the token buffer, which is freed when the caller returns, so the
// bytes themselves must be copied.
SidBuffer copy_of(PSID sid) {
    std::vector<unsigned char> bytes(GetLengthSid(sid));
    std::memcpy(bytes.data(), sid, bytes.size());
    return SidBuffer(std::move(bytes));
}

}  // namespace

SystemResult<SidBuffer> current_user_sid() {
    SystemResult<std::vector<unsigned char>> user = token_information(TokenUser);
    if (!user) {
        return user.error();
    }
    return copy_of(reinterpret_cast<const TOKEN_USER*>(user->data())->User.Sid);
}

SystemResult<SidBuffer> default_owner_sid() {
    SystemResult<std::vector<unsigned char>> owner = token_information(TokenOwner);
    if (!owner) {
        return owner.error();
    }
    return copy_of(reinterpret_cast<const TOKEN_OWNER*>(owner->data())->Owner);
}

}  // namespace platform::windows
