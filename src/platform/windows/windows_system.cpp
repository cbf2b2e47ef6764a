// SPDX-License-Identifier: MIT
// Windows' half of the hosted program (start_up_steps.h and
// host_system.h): standard input and the console, its keys and control
// events, the COM ports in the registry, and the names that Windows
// takes for devices.
#include "platform/windows/windows_system.h"

#include <fcntl.h>
#include <io.h>
#include <sysexits.h>

#include <cerrno>
#include <cstdio>

#include "platform/hosted/start_up_steps.h"
#include "platform/hosted/write_bytes.h"
#include "platform/windows/console.h"
#include "platform/windows/console_control.h"
#include "platform/windows/console_input.h"
#include "platform/windows/device_names.h"
#include "ports/trace/trace_file.h"
#include "ports/com/com_port_list.h"
#include "util/windows/system_message.h"
#include "util/windows/wide_text.h"

namespace linepattern {

const SystemText system_text = {
    "COM1",
    "  -p, --port PORT   a COM port, COM1 (the default) to COM256, or sim for\n"
    "                    a simulated port\n",
    "  -l, --list-ports  list the COM ports that are present and exit\n",
    "",  // the manual is linepattern.txt beside the program
};

namespace {

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A handle that is no stream at all (a launcher's leftover, or under
// Wine a closed descriptor, where Wine's own folder takes its place) is
// as good as none. A read of nothing tells, and waits for nothing on a
// disk file.
bool missing(HANDLE handle, bool input) {
    if (!usable(handle)) return true;
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return true;
    if (!input || type != FILE_TYPE_DISK) return false;
    char nothing = 0;
    DWORD got = 0;
    return !ReadFile(handle, &nothing, 0, &got, nullptr) && GetLastError() == ERROR_INVALID_FUNCTION;
}

// The null device in the place of a missing standard stream, for the C
// library's descriptor too.
void put_nul_in_place(DWORD which, int fd, DWORD access, int flags) {
    const HANDLE nul = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
    if (!usable(nul)) return;
    SetStdHandle(which, nul);
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(nul), flags);
    if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
    }
}

}  // namespace

// The same bytes as on Linux and DOS: no newline turned into CR LF
// behind the program's back (the NO87 message has its own CR LF). A
// closed pipe is a failed write on Windows already.
void prepare_output() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void prepare_standard_streams() {
    if (missing(GetStdHandle(STD_INPUT_HANDLE), true)) put_nul_in_place(STD_INPUT_HANDLE, 0, GENERIC_READ, _O_RDONLY);
    if (missing(GetStdHandle(STD_OUTPUT_HANDLE), false)) {
        put_nul_in_place(STD_OUTPUT_HANDLE, 1, GENERIC_WRITE, _O_WRONLY | _O_BINARY);
    }
    if (missing(GetStdHandle(STD_ERROR_HANDLE), false)) {
        put_nul_in_place(STD_ERROR_HANDLE, 2, GENERIC_WRITE, _O_WRONLY | _O_BINARY);
    }
}

int give_up_borrowed_rights(const char*, std::string&) { return 0; }

int give_up_rights_after_opening(char*, std::size_t) { return 0; }

// A COM port is a device name too, so the port itself is refused above.
std::string trace_refusal(const char* path, const char*) {
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    if (names_standard_output(path)) {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        for (int i : {0, 2}) {
            if (same_disk_file(output, GetStdHandle(streams[i]))) return standard_stream_refusal(i);
        }
        return {};
    }
    const std::wstring wide = wide_of(path);
    if (names_a_device(wide)) return "names a device, not a file, on Windows; name another file";
    for (int i = 0; i < 3; ++i) {
        if (same_disk_file(wide, GetStdHandle(streams[i]))) return standard_stream_refusal(i);
    }
    return {};
}

std::string port_list() { return com_port_lines(list_com_ports()); }

int write_standard(std::FILE* stream, const std::string& text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = wide_of(text.c_str());
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return EIO;
        return 0;
    }
    return write_bytes(stream, text);
}

bool standard_error_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void catch_end_events() { catch_console_events(); }

// A Windows service speaks to its manager through the service control
// API, which a console program does not use: nothing to tell.
std::unique_ptr<ServiceManager> open_service_manager() { return nullptr; }

// Windows ends a process with a status, never by a signal.
void die_by_signal(int) {}

const char* signal_name(int) { return "a signal"; }

namespace {

// How often a wait for redirected input looks at the events and the port:
// a pipe gives no way to wait for its data and for them at once.
constexpr DWORD input_look_ms = 10;

class WindowsSystem final : public HostSystem {
public:
    WindowsSystem(HANDLE input, ConsoleEvents* events)
        : console_(input), keys_(events != nullptr ? *events : console_events(input)) {}

    StandardInput standard_input() const override { return console_.standard_input(); }

    void act_on_events(OrderlyEnd& end) override {
        if (const DWORD event = console_end_requested(); event != 0) {
            end.note_cause(EndCause{EndCause::Kind::console_event, 0, console_event_name(event)});
            end.finish(console_end_status);
        }
    }

    // Break checking on Windows: the console's line input, echo and Ctrl-C
    // processing. (Ctrl-Break is the control handler's.)
    void switch_off_break_checking(OrderlyEnd& end) override {
        if (const DWORD error = console_.switch_off_line_input(); error != 0) {
            end.fail(EX_OSERR, "console: cannot change its mode: %s", system_message(error).c_str());
        }
    }

    bool keystroke_waiting(OrderlyEnd& end) override {
        DWORD error = 0;
        const bool waiting = keys_.keystroke_waiting(error);
        if (error != 0) end.fail(EX_IOERR, "console: read failed: %s", system_message(error).c_str());
        return waiting;
    }

    Keystroke take_keystroke() override { return keys_.take_keystroke(); }

    // A pipe is looked at until a byte or its end is there, so that a
    // closed console or a port gone away meanwhile ends the run in order;
    // a file or NUL answers a read at once.
    InputByte read_input_byte(PortBackend& port, OrderlyEnd& end) override {
        const HANDLE input = console_.input_handle();
        if (GetFileType(input) == FILE_TYPE_PIPE) {
            for (;;) {
                if (take_events_noted()) act_on_events(end);
                if (const PortResult gone = port.gone(); gone.failed()) end.port_failed(gone);
                DWORD available = 0;
                if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
                    if (GetLastError() == ERROR_BROKEN_PIPE) return InputByte{true, 0};
                    // A pipe that cannot be looked into (Wine's view of
                    // some Unix files): the read waits, as it must.
                    break;
                }
                if (available > 0) break;
                Sleep(input_look_ms);
            }
        }
        std::uint8_t byte = 0;
        DWORD got = 0;
        if (!ReadFile(input, &byte, 1, &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return InputByte{true, 0};
            end.fail(EX_IOERR, "standard input: read failed: %s", system_message(error).c_str());
        }
        if (got == 0) return InputByte{true, 0};
        return InputByte{false, byte};
    }

    void restore() override { console_.restore(); }

private:
    Console console_;
    ConsoleInput keys_;
};

}  // namespace

std::unique_ptr<HostSystem> open_windows_system(HANDLE input, ConsoleEvents* events) {
    return std::make_unique<WindowsSystem>(input, events);
}

std::unique_ptr<HostSystem> open_host_system() { return open_windows_system(GetStdHandle(STD_INPUT_HANDLE)); }

}  // namespace linepattern
