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
#include "platform/windows/event_wakeup.h"
#include "platform/windows/input_reader.h"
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
    "",  // Windows keeps no lock files: its COM ports are opened exclusively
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

int remove_stale_lock(const char*, std::string& message) {
    message = "option '--remove-stale-lock': Windows keeps no lock files (a COM port is held only while open)";
    return EX_USAGE;
}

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

// The console's window, not its buffer, which is often wider: asked each
// time the status line is written, so that a resize is followed.
std::size_t standard_error_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

void catch_end_events() { catch_console_events(); }

// A Windows service speaks to its manager through the service control
// API, which a console program does not use: nothing to tell.
std::unique_ptr<ServiceManager> open_service_manager() { return nullptr; }

// Windows ends a process with a status, never by a signal.
void die_by_signal(int) {}

const char* signal_name(int) { return "a signal"; }

namespace {

// How often a wait for redirected input looks at a port that can go
// away: nothing of a COM port's can be waited on for its removal.
constexpr DWORD port_look_ms = 10;

// Whether a read of `input` answers at once: a file's or a device's
// does (NUL, or under Wine /dev/zero), and a pipe's when it holds a byte
// or has ended. A pipe that cannot be looked into (Wine's view of some
// Unix files) is waited for, as an empty one.
bool answers_at_once(HANDLE input) {
    if (GetFileType(input) != FILE_TYPE_PIPE) return true;
    DWORD available = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
    return available > 0;
}

// A read's outcome as the stop test takes it: a byte, or the end; a read
// that fails ends the run with its reason.
InputByte input_byte_of(const ReadOutcome& read, OrderlyEnd& end) {
    if (!read.done) {
        if (read.error == ERROR_BROKEN_PIPE || read.error == ERROR_HANDLE_EOF) return InputByte{true, 0};
        end.fail(EX_IOERR, "standard input: read failed: %s", system_message(read.error).c_str());
    }
    if (read.got == 0) return InputByte{true, 0};
    return InputByte{false, read.byte};
}

class WindowsSystem final : public HostSystem {
public:
    WindowsSystem(HANDLE input, ConsoleEvents* events)
        : console_(input), keys_(events != nullptr ? *events : console_events(input)) {}

    StandardInput standard_input() const override { return console_.standard_input(); }

    void act_on_events(OrderlyEnd& end) override {
        if (DWORD event = 0; console_end_requested(event)) {
            end.note_cause(EndCause{EndCause::Kind::console_event, 0, console_event_name(event)});
            end.finish(console_end_status);
        }
    }

    // Break checking on Windows: the console's line input, echo and Ctrl-C
    // processing, and the control handler's Ctrl-C and Ctrl-Break, which
    // come as events with input redirected and, for Ctrl-Break, always.
    void switch_off_break_checking(OrderlyEnd& end) override {
        note_keys_read();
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

    // Input that answers at once is read here: one read a cycle, and the
    // next frame as soon after the pause as before. A pipe that holds no
    // byte yet is read by the reader's thread, while this one waits for
    // the byte, the end, or an event noted, so that a closed console ends
    // the run in order at once; a port that can go away is looked at as
    // well. Such a pipe costs no wakeup while it sends nothing. A read
    // asked of the thread is waited for even where the pipe has bytes by
    // now: the thread takes the first. Nothing else touches the input
    // while that read waits, as the calls on a handle opened for
    // synchronous use wait for one another.
    InputByte read_input_byte(PortBackend& port, OrderlyEnd& end) override {
        const HANDLE input = console_.input_handle();
        if (!(reader_ && reader_->read_asked()) && answers_at_once(input)) {
            return input_byte_of(read_one_byte(input), end);
        }
        if (!reader_) reader_ = std::make_unique<InputReader>(input);
        const HANDLE over = reader_->request();
        if (over == nullptr) return input_byte_of(reader_->take(), end);
        const HANDLE waits[] = {over, event_wakeup()};
        const DWORD count = waits[1] != nullptr ? 2 : 1;
        const bool look_at_port = port.can_go_away();
        for (;;) {
            if (take_events_noted()) act_on_events(end);
            if (look_at_port) {
                if (const PortResult gone = port.gone(); gone.failed()) end.port_failed(gone);
            }
            const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, look_at_port ? port_look_ms : INFINITE);
            if (woke == WAIT_OBJECT_0) return input_byte_of(reader_->take(), end);
            if (woke == WAIT_FAILED) {
                end.fail(EX_OSERR, "standard input: cannot wait for it: %s", system_message(GetLastError()).c_str());
            }
        }
    }

    void restore() override { console_.restore(); }

private:
    Console console_;
    ConsoleInput keys_;
    std::unique_ptr<InputReader> reader_;  // made at the first read that can wait
};

}  // namespace

std::unique_ptr<HostSystem> open_windows_system(HANDLE input, ConsoleEvents* events) {
    return std::make_unique<WindowsSystem>(input, events);
}

std::unique_ptr<HostSystem> open_host_system() { return open_windows_system(GetStdHandle(STD_INPUT_HANDLE)); }

}  // namespace linepattern
