// Processes, their parents and their processor time come from the system's table of
// processes; the rest from a handle opened with the least access that answers.
// Windows updates no parent id when a parent ends (nothing adopts) and soon gives the
// id to another process (Wine at once), so a parent counts only while a process older
// than the child holds its id; otherwise the child has none (0). Another process's
// argument vector is the command line it was started with, split as the C runtime
// splits its own; its environment is the block its parameters point to, read from its
// memory (which needs the right to read it: other users' processes are left out).
// What Windows does not tell cheaply is unknown: whether a process is stopped and its
// voluntary waits.
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/handle_windows.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

using windows::UniqueHandle;

// ProcessCommandLineInformation, which winternl.h does not name.
constexpr auto command_line_information = static_cast<PROCESSINFOCLASS>(60);
// The longest command line Windows takes, 32767 UTF-16 units, and its header.
constexpr ULONG command_line_limit = 80 * 1024;

UniqueHandle open_to_query(ProcessId pid) {
    return UniqueHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
}

bool has_ended(const UniqueHandle& process) {
    return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

// Through the query Windows 8.1 added; absent where the system does not know it.
std::optional<std::wstring> queried_command_line(const UniqueHandle& process) {
    std::vector<unsigned char> buffer(command_line_limit);
    ULONG length = 0;
    if (!NT_SUCCESS(NtQueryInformationProcess(process.get(), command_line_information,
                                              buffer.data(), command_line_limit, &length))) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

template <typename Value>
bool read_from(HANDLE process, const void* address, Value& value) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, address, &value, sizeof value, &got) && got == sizeof value;
}

// The parameters as far as the environment's address, which winternl.h stops short of:
// it follows the command line on every Windows and on Wine.
struct Parameters {
    RTL_USER_PROCESS_PARAMETERS known;
    const void* environment;
};

// The process's own parameters, read from its memory.
std::optional<Parameters> read_parameters(HANDLE process) {
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    Parameters parameters{};
    if (!NT_SUCCESS(NtQueryInformationProcess(process, ProcessBasicInformation, &basic,
                                              sizeof basic, nullptr)) ||
        !read_from(process, basic.PebBaseAddress, peb) ||
        !read_from(process, peb.ProcessParameters, parameters)) {
        return std::nullopt;
    }
    return parameters;
}

UniqueHandle open_to_read(ProcessId pid) {
    return UniqueHandle(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid));
}

// From the process's own parameters, where systems without the query (Wine among
// them) keep it; this needs the right to read its memory.
std::optional<std::wstring> read_command_line(ProcessId pid) {
    const UniqueHandle process = open_to_read(pid);
    const std::optional<Parameters> parameters =
        process ? read_parameters(process.get()) : std::nullopt;
    if (!parameters) {
        return std::nullopt;
    }
    const UNICODE_STRING& line = parameters->known.CommandLine;
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    SIZE_T got = 0;
    if (!ReadProcessMemory(process.get(), line.Buffer, text.data(), line.Length, &got) ||
        got != line.Length) {
        return std::nullopt;
    }
    return text;
}

// Far more than an environment holds: Windows caps a variable at 32767 characters and
// a block rarely passes a few of them.
constexpr SIZE_T environment_limit = 4 * 1024 * 1024;

// The block of `NAME=value` strings, each ending in a null, up to the empty one that
// ends it; read no further than the memory it lies in.
std::optional<std::wstring> read_environment(HANDLE process) {
    const std::optional<Parameters> parameters = read_parameters(process);
    MEMORY_BASIC_INFORMATION region{};
    if (!parameters || parameters->environment == nullptr ||
        VirtualQueryEx(process, parameters->environment, &region, sizeof region) == 0) {
        return std::nullopt;
    }
    const auto* start = static_cast<const unsigned char*>(parameters->environment);
    const auto* end = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
    const SIZE_T size = std::min<SIZE_T>(static_cast<SIZE_T>(end - start), environment_limit);
    std::wstring block(size / sizeof(wchar_t), L'\0');
    SIZE_T got = 0;
    if (!ReadProcessMemory(process, start, block.data(), block.size() * sizeof(wchar_t), &got)) {
        return std::nullopt;
    }
    block.resize(got / sizeof(wchar_t));
    const std::size_t ends = block.find(std::wstring_view(L"\0\0", 2));
    if (ends == std::wstring::npos) {
        return std::nullopt;
    }
    block.resize(ends + 1);
    return block;
}

std::optional<std::vector<std::string>> split_as_the_c_runtime_does(const std::wstring& line) {
    // CommandLineToArgvW reads an empty line as this process's program name.
    if (line.empty()) {
        return std::vector<std::string>{};
    }
    int count = 0;
    const std::unique_ptr<LPWSTR, HLOCAL (*)(HLOCAL)> words(
        CommandLineToArgvW(line.c_str(), &count), [](HLOCAL memory) { return LocalFree(memory); });
    if (!words) {
        return std::nullopt;
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        std::optional<std::string> arg = windows::to_utf8(words.get()[i]);
        if (!arg) {
            return std::nullopt;
        }
        args.push_back(std::move(*arg));
    }
    return args;
}

// Room enough for the table of a busy system at first; it grows while the system says
// the table outgrew it (processes start between the asking and the answer).
constexpr ULONG process_table_start = 256 * 1024;
// STATUS_INFO_LENGTH_MISMATCH, which windows.h leaves to ntstatus.h.
constexpr auto table_outgrown = static_cast<NTSTATUS>(0xC0000004);

// The system's table of processes, each entry with its threads after it.
std::optional<std::vector<unsigned char>> process_table() {
    std::vector<unsigned char> table(process_table_start);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, table.data(),
                                                         static_cast<ULONG>(table.size()), &needed);
        if (NT_SUCCESS(status)) {
            return table;
        }
        if (status != table_outgrown) {
            return std::nullopt;
        }
        table.resize(std::max<std::size_t>(table.size() * 2, needed + needed / 2));
    }
}

std::vector<const SYSTEM_PROCESS_INFORMATION*> entries_of(const std::vector<unsigned char>& table) {
    std::vector<const SYSTEM_PROCESS_INFORMATION*> entries;
    for (std::size_t offset = 0; offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= table.size();) {
        const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(&table[offset]);
        entries.push_back(entry);
        if (entry->NextEntryOffset == 0) {
            break;
        }
        offset += entry->NextEntryOffset;
    }
    return entries;
}

ProcessId id_of(HANDLE id) {
    return static_cast<ProcessId>(reinterpret_cast<std::uintptr_t>(id));
}

const SYSTEM_PROCESS_INFORMATION* entry_of(const std::vector<unsigned char>& table, ProcessId pid) {
    for (const SYSTEM_PROCESS_INFORMATION* entry : entries_of(table)) {
        if (id_of(entry->UniqueProcessId) == pid) {
            return entry;
        }
    }
    return nullptr;
}

// The process that started `entry`, while it runs: one that holds the id it was
// started by but is younger than `entry` took that id after its parent ended.
ProcessId running_parent(const std::vector<const SYSTEM_PROCESS_INFORMATION*>& entries,
                         const SYSTEM_PROCESS_INFORMATION& entry) {
    const ProcessId parent = id_of(entry.InheritedFromUniqueProcessId);
    for (const SYSTEM_PROCESS_INFORMATION* candidate : entries) {
        if (id_of(candidate->UniqueProcessId) == parent) {
            return candidate->CreateTime.QuadPart <= entry.CreateTime.QuadPart ? parent : 0;
        }
    }
    return 0;
}

}  // namespace

// A process object outlives its process while a handle holds it: ended and still
// held is as close to unreaped as Windows comes.
std::optional<bool> is_zombie(ProcessId pid) {
    const UniqueHandle process = open_to_query(pid);
    if (!process) {
        return std::nullopt;
    }
    return has_ended(process);
}

std::optional<bool> is_stopped(ProcessId) {
    return std::nullopt;
}

std::optional<std::vector<std::string>> command_line(ProcessId pid) {
    const UniqueHandle process = open_to_query(pid);
    if (!process) {
        return std::nullopt;
    }
    std::optional<std::wstring> line = queried_command_line(process);
    if (!line) {
        line = read_command_line(pid);
    }
    if (!line) {
        return std::nullopt;
    }
    return split_as_the_c_runtime_does(*line);
}

std::optional<ProcessId> parent_of(ProcessId pid) {
    const std::optional<std::vector<ProcessEntry>> processes = all_processes();
    if (!processes) {
        return std::nullopt;
    }
    for (const ProcessEntry& process : *processes) {
        if (process.pid == pid) {
            return process.parent;
        }
    }
    return std::nullopt;
}

// From the system's table of processes rather than GetProcessTimes: Wine answers that
// one with the caller's own times whatever process it names, while the table holds
// each process's own (all its threads, ended ones too) on Windows and on Wine alike.
std::optional<std::chrono::milliseconds> cpu_time(ProcessId pid) {
    const std::optional<std::vector<unsigned char>> table = process_table();
    if (!table) {
        return std::nullopt;
    }
    const SYSTEM_PROCESS_INFORMATION* process = entry_of(*table, pid);
    if (process == nullptr) {
        return std::nullopt;
    }
    // The table counts 100 ns.
    return std::chrono::milliseconds(
        static_cast<std::uint64_t>(process->KernelTime.QuadPart + process->UserTime.QuadPart) /
        10'000);
}

std::optional<std::uint64_t> voluntary_waits(ProcessId) {
    return std::nullopt;
}

std::optional<std::vector<ProcessEntry>> all_processes() {
    const std::optional<std::vector<unsigned char>> table = process_table();
    if (!table) {
        return std::nullopt;
    }
    const std::vector<const SYSTEM_PROCESS_INFORMATION*> entries = entries_of(*table);
    std::vector<ProcessEntry> processes;
    for (const SYSTEM_PROCESS_INFORMATION* entry : entries) {
        processes.push_back({id_of(entry->UniqueProcessId), running_parent(entries, *entry)});
    }
    return processes;
}

std::optional<std::vector<ProcessId>> processes_whose_environment_holds(std::string_view text) {
    const std::optional<std::wstring> wanted = windows::to_utf16(text);
    const std::optional<std::vector<ProcessEntry>> processes = all_processes();
    if (!wanted || !processes) {
        return std::nullopt;
    }
    std::vector<ProcessId> holders;
    for (const ProcessEntry& entry : *processes) {
        const UniqueHandle process = open_to_read(entry.pid);
        if (!process || has_ended(process)) {
            continue;
        }
        const std::optional<std::wstring> environment = read_environment(process.get());
        if (environment && environment->find(*wanted) != std::wstring::npos) {
            holders.push_back(entry.pid);
        }
    }
    return holders;
}

}  // namespace platform
