// SPDX-License-Identifier: MIT
// pipe-input.exe: runs a program with standard input the reading end of a
// pipe made by CreatePipe, a pipe of Windows' own (under Wine too, where
// a shell's pipe is a Unix one), and writes into it as the steps say.
//
//   pipe-input STEP... -- PROGRAM [ARGUMENT...]
//
// The steps, in order:
//   wMS   wait MS milliseconds
//   sHEX  send the bytes HEX, two hexadecimal digits a byte ("s411b")
//   c     close the writing end: the end of the program's input
// After the steps it waits for the program to exit, then reads what the
// program left unread in the pipe and prints it on standard output as
// "left HEX" and a newline ("left " alone: nothing). It exits with the
// program's status, or 125 when the steps or the start fail. The
// program's standard output and error are this program's.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int helper_failed = 125;

// One argument as the C runtime's parser takes it back: quoted when it
// holds a blank or a quote, backslashes doubled before a quote.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

int hex_digit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool bytes_of(const wchar_t* hex, std::string& bytes) {
    for (; hex[0] != 0; hex += 2) {
        const int high = hex_digit(hex[0]);
        const int low = hex[1] != 0 ? hex_digit(hex[1]) : -1;
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// A handle of this process's own, made inheritable for the program.
HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

int fail(const char* what) {
    std::fprintf(stderr, "pipe-input: %s (error %lu)\n", what, GetLastError());
    return helper_failed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int program = 1;
    while (program < argc && std::wcscmp(argv[program], L"--") != 0) ++program;
    if (++program >= argc) {
        std::fprintf(stderr, "usage: pipe-input STEP... -- PROGRAM [ARGUMENT...]\n");
        return helper_failed;
    }
    // The reading end is inherited; the writing end stays this process's
    // alone, so that closing it is the end of the program's input.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reading = nullptr, writing = nullptr;
    if (!CreatePipe(&reading, &writing, &inherited, 0)) return fail("no pipe");
    SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);

    std::wstring command;
    for (int i = program; i < argc; ++i) command += (i > program ? L" " : L"") + quoted(argv[i]);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = reading;
    start.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    start.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child)) {
        return fail("cannot start the program");
    }
    CloseHandle(child.hThread);

    for (int i = 1; i < program - 1; ++i) {
        const wchar_t* step = argv[i];
        std::string bytes;
        if (step[0] == L'w') {
            Sleep(static_cast<DWORD>(std::wcstoul(step + 1, nullptr, 10)));
        } else if (step[0] == L's' && bytes_of(step + 1, bytes)) {
            DWORD sent = 0;
            if (!WriteFile(writing, bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr)) {
                return fail("cannot write");
            }
        } else if (step[0] == L'c' && step[1] == 0) {
            CloseHandle(writing);
            writing = nullptr;
        } else {
            std::fprintf(stderr, "pipe-input: no such step: %ls\n", step);
            TerminateProcess(child.hProcess, helper_failed);
            return helper_failed;
        }
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = helper_failed;
    GetExitCodeProcess(child.hProcess, &status);

    // What is left: with the writing end closed, the reads end at its end.
    if (writing != nullptr) CloseHandle(writing);
    std::string left;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(reading, buffer, sizeof buffer, &got, nullptr) && got > 0) left.append(buffer, got);
    _setmode(_fileno(stdout), _O_BINARY);  // the line as it is, no CR
    std::printf("left ");
    for (const char c : left) std::printf("%02x", static_cast<unsigned char>(c));
    std::printf("\n");
    std::fflush(stdout);
    return static_cast<int>(status);
}
