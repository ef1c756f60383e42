// One CreateProcessW, planned from the request. What the child inherits is named in
// a list (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): its three standard streams and nothing
// else, whatever other handles of this process are inheritable at the moment, so
// starts from other threads need no lock. Each stream handle the child gets is an
// inheritable handle of its own (a copy of this process's stream, the null device,
// or the child's end of a pipe), closed here once the child has started.
//
// Pipes are named pipes with a random name: this process's read ends are opened for
// overlapped reading, which the capture loop waits on (capture_windows.cpp); an
// anonymous pipe cannot be read that way.
//
// A child that leads a group, or is to end with this process, is started suspended
// and put in its job (process_group_windows.cpp) before it runs, so all it starts is
// in the job too. A new session breaks away from the job this process is in, as a
// new session on POSIX systems leaves its process group, where that job allows it
// (a group's does; the run's, process_group_windows.hpp, does not), and otherwise
// stays in it.
// own_group and new_session both give the child a console process group of its own
// (CREATE_NEW_PROCESS_GROUP), so this process's Ctrl-C does not reach it; a new
// session also starts without a console at all (DETACHED_PROCESS), as a new session
// on POSIX systems has no terminal: CREATE_NO_WINDOW would make it a hidden console
// of its own instead, which a detached program has no use for.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/child_handle_windows.hpp"
#include "platform/command_line_windows.hpp"
#include "platform/environment.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/pipe_end_windows.hpp"
#include "platform/process_group_windows.hpp"
#include "platform/random_bytes.hpp"
#include "platform/spawn.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

using windows::UniqueHandle;

constexpr DWORD pipe_buffer_size = 64 * 1024;

SECURITY_ATTRIBUTES inheritable() {
    return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// The ends of one stream: the child's, inheritable, and this process's, when piped.
struct StreamEnds {
    UniqueHandle child_end;
    UniqueHandle own_end;
};

std::optional<std::wstring> unique_pipe_name() {
    std::array<unsigned char, 16> random{};
    if (!fill_random(random)) {
        return std::nullopt;
    }
    std::wstring name = L"\\\\.\\pipe\\rook-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (unsigned char byte : random) {
        std::array<wchar_t, 3> digits{};
        std::swprintf(digits.data(), digits.size(), L"%02x", byte);
        name += digits.data();
    }
    return name;
}

// This process's end is the pipe's server end, opened first and alone, so that no
// other process can take its place under the same name.
std::error_code open_pipe(bool child_reads, StreamEnds& ends) {
    const std::optional<std::wstring> name = unique_pipe_name();
    if (!name) {
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    const DWORD overlapped = child_reads ? 0 : FILE_FLAG_OVERLAPPED;
    ends.own_end.reset(CreateNamedPipeW(
        name->c_str(), direction | overlapped | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        pipe_buffer_size, pipe_buffer_size, 0, nullptr));
    if (!ends.own_end) {
        return windows::last_error_code();
    }
    SECURITY_ATTRIBUTES attributes = inheritable();
    ends.child_end.reset(CreateFileW(name->c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0,
                                     &attributes, OPEN_EXISTING, 0, nullptr));
    return ends.child_end ? std::error_code() : windows::last_error_code();
}

std::error_code open_null_device(bool child_reads, StreamEnds& ends) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    ends.child_end.reset(CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                     OPEN_EXISTING, 0, nullptr));
    return ends.child_end ? std::error_code() : windows::last_error_code();
}

// A copy, because this process's own stream need not be inheritable. A process
// without that stream gives its child none either.
void share_own_stream(DWORD stream, StreamEnds& ends) {
    const HANDLE own = GetStdHandle(stream);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
        ends.child_end.reset(copy);
    }
}

struct Streams {
    StreamEnds input;
    StreamEnds output;
    StreamEnds error;
};

std::error_code open_stream(StreamSource source, DWORD stream, StreamEnds& ends) {
    const bool child_reads = stream == STD_INPUT_HANDLE;
    switch (source) {
        case StreamSource::inherited:
            share_own_stream(stream, ends);
            return {};
        case StreamSource::null:
            return open_null_device(child_reads, ends);
        case StreamSource::piped:
            return open_pipe(child_reads, ends);
    }
    return std::make_error_code(std::errc::invalid_argument);
}

// Owner of the attribute list that names the inherited handles.
class HandleList {
public:
    explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList() {
        if (initialised_) {
            DeleteProcThreadAttributeList(list());
        }
    }

    // False, with the system's error, when the list could not be made.
    bool make() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        initialised_ = InitializeProcThreadAttributeList(list(), 1, 0, &size) != FALSE;
        return initialised_ &&
               UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr);
    }

    LPPROC_THREAD_ATTRIBUTE_LIST list() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    bool initialised_ = false;
};

// Sorted by name regardless of case, as the system keeps its own block; each entry
// ends with a NUL and the block with one more.
std::optional<std::wstring> environment_block(const std::vector<std::string>& entries) {
    std::vector<std::wstring> wide;
    for (const std::string& entry : entries) {
        std::optional<std::wstring> converted = windows::to_utf16(entry);
        if (!converted) {
            return std::nullopt;
        }
        wide.push_back(std::move(*converted));
    }
    std::stable_sort(wide.begin(), wide.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::size_t a_name = std::min(a.find(L'=', 1), a.size());
        const std::size_t b_name = std::min(b.find(L'=', 1), b.size());
        return CompareStringOrdinal(a.c_str(), static_cast<int>(a_name), b.c_str(),
                                    static_cast<int>(b_name), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : wide) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    if (wide.empty()) {
        block += L'\0';
    }
    return block;
}

bool holds_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// What CreateProcessW is given, converted and checked before anything is opened.
struct Plan {
    std::wstring command_line;
    std::wstring environment;
};

std::optional<Plan> plan_for(const SpawnRequest& request) {
    const std::wstring& program = request.program.native();
    std::vector<std::wstring> arguments;
    for (const std::string& argument : request.arguments) {
        std::optional<std::wstring> wide = windows::to_utf16(argument);
        if (!wide || holds_nul(argument)) {
            return std::nullopt;
        }
        arguments.push_back(std::move(*wide));
    }
    const std::vector<std::string> entries =
        request.environment ? *request.environment : environment_with({}, {});
    if (std::any_of(entries.begin(), entries.end(), holds_nul)) {
        return std::nullopt;
    }
    std::optional<std::wstring> environment = environment_block(entries);
    std::wstring line = windows::command_line(program, arguments);
    if (!environment || line.empty() || program.find(L'\0') != std::wstring::npos) {
        return std::nullopt;
    }
    return Plan{std::move(line), std::move(*environment)};
}

bool held_in_job(const SpawnRequest& request) {
    return request.grouping != Grouping::same_group || request.ends_with_this_process;
}

DWORD creation_flags(const SpawnRequest& request) {
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
    if (held_in_job(request)) {
        flags |= CREATE_SUSPENDED;
    }
    if (request.grouping != Grouping::same_group) {
        flags |= CREATE_NEW_PROCESS_GROUP;
    }
    if (request.grouping == Grouping::new_session) {
        flags |= DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB;
    }
    return flags;
}

std::vector<HANDLE> inherited_handles(const Streams& streams) {
    std::vector<HANDLE> handles;
    for (const StreamEnds* ends : {&streams.input, &streams.output, &streams.error}) {
        if (ends->child_end) {
            handles.push_back(ends->child_end.get());
        }
    }
    return handles;
}

struct Started {
    UniqueHandle process;
    UniqueHandle thread;
    DWORD pid = 0;
};

std::error_code create_process(const SpawnRequest& request, Plan& plan, const Streams& streams,
                               Started& started) {
    std::vector<HANDLE> inherited = inherited_handles(streams);
    const bool inherits = !inherited.empty();
    HandleList handles(std::move(inherited));
    if (inherits && !handles.make()) {
        return windows::last_error_code();
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams.input.child_end.get();
    startup.StartupInfo.hStdOutput = streams.output.child_end.get();
    startup.StartupInfo.hStdError = streams.error.child_end.get();
    startup.lpAttributeList = inherits ? handles.list() : nullptr;
    const wchar_t* directory =
        request.working_directory ? request.working_directory->c_str() : nullptr;
    PROCESS_INFORMATION info{};
    const auto create = [&](DWORD flags) {
        return CreateProcessW(request.program.c_str(), plan.command_line.data(), nullptr, nullptr,
                              inherits, flags, plan.environment.data(), directory,
                              &startup.StartupInfo, &info);
    };
    const DWORD flags = creation_flags(request);
    if (!create(flags) &&
        ((flags & CREATE_BREAKAWAY_FROM_JOB) == 0 || GetLastError() != ERROR_ACCESS_DENIED ||
         !create(flags & ~CREATE_BREAKAWAY_FROM_JOB))) {
        return windows::last_error_code();
    }
    started = {UniqueHandle(info.hProcess), UniqueHandle(info.hThread), info.dwProcessId};
    return {};
}

// The child has not run yet; if it cannot be held in its job it is not let run.
std::error_code join_group(const Started& started, HANDLE job) {
    if (!AssignProcessToJobObject(job, started.process.get())) {
        const std::error_code error = windows::last_error_code();
        TerminateProcess(started.process.get(), 1);
        WaitForSingleObject(started.process.get(), INFINITE);
        return error;
    }
    ResumeThread(started.thread.get());
    return {};
}

}  // namespace

SystemResult<Spawned> spawn(const SpawnRequest& request) {
    const auto refused = [&request](std::error_code code, std::string operation) {
        return SystemError{code, std::move(operation), request.program};
    };
    std::optional<Plan> plan = plan_for(request);
    if (!plan) {
        return refused({ERROR_INVALID_PARAMETER, std::system_category()}, "start");
    }
    Streams streams;
    for (auto [source, stream, ends] :
         {std::tuple{request.input, STD_INPUT_HANDLE, &streams.input},
          std::tuple{request.output, STD_OUTPUT_HANDLE, &streams.output},
          std::tuple{request.error, STD_ERROR_HANDLE, &streams.error}}) {
        if (std::error_code error = open_stream(source, stream, *ends)) {
            return refused(error, source == StreamSource::piped ? "open the pipes for" : "start");
        }
    }
    UniqueHandle job;
    if (held_in_job(request)) {
        SystemResult<UniqueHandle> made = windows::make_job(
            request.grouping != Grouping::new_session, windows::Breakaway::allowed);
        if (!made) {
            return refused(made.error().code, "start");
        }
        job = std::move(made).value();
    }
    Started started;
    if (std::error_code error = create_process(request, *plan, streams, started)) {
        return refused(error, "start");
    }
    if (job) {
        if (std::error_code error = join_group(started, job.get())) {
            return refused(error, "start");
        }
    }
    ChildGroup group = job ? windows::owned_group(started.pid, std::move(job)) : ChildGroup();
    return Spawned{windows::owned_child(started.pid, std::move(started.process)), std::move(group),
                   windows::owned_pipe_end(std::move(streams.input.own_end)),
                   windows::owned_pipe_end(std::move(streams.output.own_end)),
                   windows::owned_pipe_end(std::move(streams.error.own_end))};
}

}  // namespace platform
