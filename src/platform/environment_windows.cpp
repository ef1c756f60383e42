// The environment is the process's block of wide strings (GetEnvironmentStringsW),
// read as UTF-8; an entry that is not valid UTF-16 cannot be named here and is left
// out. Names are matched without regard to case, as Windows matches them. Changes go
// through the C runtime's wide call, which keeps its own copy and the block in step.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

// The block's own entries for the drives' working directories ("=C:=C:\dir") have
// names that start with '='.
std::string_view name_of(std::string_view entry) {
    const std::size_t end = entry.find('=', 1);
    return entry.substr(0, end == std::string_view::npos ? entry.size() : end);
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case folding beyond ASCII is left out: names are ASCII in practice.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return false;
        }
    }
    return true;
}

bool named_among(std::string_view name, const std::vector<std::string>& names) {
    for (const std::string& other : names) {
        if (same_name(name, other)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> own_environment() {
    std::vector<std::string> entries;
    LPWCH block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return entries;
    }
    for (const wchar_t* entry = block; *entry != L'\0';) {
        const std::wstring_view wide(entry);
        if (std::optional<std::string> text = windows::to_utf8(wide)) {
            entries.push_back(std::move(*text));
        }
        entry += wide.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

void replace_variable(std::vector<std::string>& entries, const std::string& name,
                      const std::string& value) {
    std::erase_if(entries, [&name](const std::string& entry) { return same_name(name_of(entry), name); });
    entries.push_back(name + "=" + value);
}

}  // namespace

std::vector<std::string> environment_with(
    const std::vector<std::string>& removed,
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> entries = own_environment();
    std::erase_if(entries,
                  [&removed](const std::string& entry) { return named_among(name_of(entry), removed); });
    for (const auto& [name, value] : overrides) {
        replace_variable(entries, name, value);
    }
    return entries;
}

bool valid_variable_name(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string_view::npos;
}

// The C runtime takes an empty value as removal; an empty variable is kept in the
// block, which is what children get, all the same.
void set_variable(const std::string& name, const std::string& value) {
    const std::optional<std::wstring> wide_name = windows::to_utf16(name);
    const std::optional<std::wstring> wide_value = windows::to_utf16(value);
    if (!wide_name || !wide_value) {
        return;
    }
    _wputenv_s(wide_name->c_str(), wide_value->c_str());
    SetEnvironmentVariableW(wide_name->c_str(), wide_value->c_str());
}

void unset_variable(const std::string& name) {
    if (const std::optional<std::wstring> wide_name = windows::to_utf16(name)) {
        _wputenv_s(wide_name->c_str(), L"");
        SetEnvironmentVariableW(wide_name->c_str(), nullptr);
    }
}

}  // namespace platform
