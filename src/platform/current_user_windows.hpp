// Internal to the Windows back ends: who this process runs as, read from its token.
// The user is the account itself; the default owner is whom new files are given to,
// the Administrators group rather than the user in an elevated process.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/system_result.hpp"

namespace platform::windows {

// A SID copied out of the token, valid as long as the buffer lives.
class SidBuffer {
public:
    explicit SidBuffer(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    PSID get() const { return const_cast<unsigned char*>(bytes_.data()); }

private:
    std::vector<unsigned char> bytes_;
};

SystemResult<SidBuffer> current_user_sid();
SystemResult<SidBuffer> default_owner_sid();

}  // namespace platform::windows
