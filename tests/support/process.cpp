// SPDX-License-Identifier: MIT
#include "support/process.h"

#include <sys/syscall.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef LINEPATTERN_BINARY
#error "LINEPATTERN_BINARY names the program under test"
#endif

namespace linepattern::testing {

TemporaryFolder::TemporaryFolder() {
    // mkdtemp overwrites the X's in place, so it needs a writable string, which afterwards holds
    // the folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "linepattern-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Reads to the end of the stream without asking for a size, which suits /proc files, whose size is
// given as 0. A file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Neither the command's exit status nor its standard error is returned; a popen that fails looks
// like a command that printed nothing.
std::string shell_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        while (std::size_t got = fread(block, 1, sizeof block, pipe)) output.append(block, got);
        pclose(pipe);
    }
    return output;
}

namespace {

std::string temporary_file(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / "linepattern-").string() + tag + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // Only the descriptor goes: the empty file stays, which reserves the name, and the spawned
    // program opens it without O_CREAT.
    close(fd);
    return pattern;
}

}  // namespace

Running::Running(const Launch& launch)
    : out_path_(temporary_file("out")), err_path_(temporary_file("err")) {
    std::vector<std::string> argv_text = {launch.program.empty() ? LINEPATTERN_BINARY : launch.program};
    argv_text.insert(argv_text.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    // These pointers lead into argv_text's strings, so that vector must not change between here
    // and the spawn; the same holds for env_text below.
    for (std::string& text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);

    // The environment is built from nothing rather than inherited, so apart from TZ a variable of
    // the test process reaches the program only through launch.environment.
    std::vector<std::string> env_text = {"PATH=/usr/bin:/bin", "LANG=C"};
    if (const char* tz = getenv("TZ")) env_text.push_back(std::string("TZ=") + tz);
    env_text.insert(env_text.end(), launch.environment.begin(), launch.environment.end());
    std::vector<char*> envp;
    for (std::string& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_ends[2] = {-1, -1};
    if (launch.stdin_closed) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else if (launch.stdin_pipe) {
        // Close-on-exec leaves the program just the copy on descriptor 0. If it inherited the
        // write end as well, it would hold its own input open and never see the end.
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, launch.stdin_path.c_str(),
                                         launch.stdin_write_only ? O_WRONLY : O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_TRUNC, 0);
    // File actions run in the order added, so descriptor 2 is already the error file here. Sharing
    // one open file means sharing one offset: the two streams append to each other instead of
    // overwriting, and the file at out_path_ stays empty.
    if (launch.output_to_error) posix_spawn_file_actions_adddup2(&actions, 2, 1);
    // A session of its own: the program has no controlling terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The program under test is started by the path built in; another one is looked up in PATH, as
    // a shell would.
    const int error = launch.program.empty()
                          ? posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data())
                          : posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (launch.stdin_pipe) {
        close(pipe_ends[0]);
        const char* bytes = launch.stdin_bytes.data();
        std::size_t left = launch.stdin_bytes.size();
        // A write may take fewer bytes than asked, so each round goes on where the last stopped.
        // Input larger than the pipe's capacity blocks here until the program reads some of it.
        while (left > 0) {
            const ssize_t written = write(pipe_ends[1], bytes, left);
            if (written <= 0) break;
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        if (launch.stdin_left_open) {
            // While this end is open the program sees no end of input; wait closes it once the
            // program has ended, or else the destructor does.
            stdin_writer_ = pipe_ends[1];
        } else {
            close(pipe_ends[1]);
        }
    }
    if (error != 0) throw std::runtime_error("posix_spawn failed");
}

Running::~Running() {
    // wait sets pid_ to -1 after reaping, so this kills only a program that was not waited for,
    // and not a process that has since been given the same ID.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdin_writer_ >= 0) close(stdin_writer_);
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
}

std::string Running::output_so_far() const { return read_file(out_path_); }

// The condition is tested before the clock, so it is tried at least once even with a limit of 0,
// and once more after a sleep that runs past the deadline.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool waits_for_input(pid_t pid) {
    // The system call it is blocked in, and its arguments: a read of
    // descriptor 0, or the poll without a time limit that waits for it
    // (the program's other polls never wait).
    const std::string call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    // The line holds the call's number in decimal, then its arguments in hexadecimal. A process
    // that is not blocked shows the word "running" instead, which matches neither number. poll's
    // third argument is its time limit, where -1 reads as 0xffffffff.
    std::istringstream fields(call);
    std::string number, first, second, third;
    fields >> number >> first >> second >> third;
    if (number == std::to_string(SYS_read)) return first == "0x0";
    return number == std::to_string(SYS_poll) && third == "0xffffffff";
}

char state_of(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name stands in parentheses and may itself hold spaces or a ')', so the last ')' is what
    // ends it: "12 (a) b) S 1" gives 'S'. An unreadable file, as for a process that is gone, gives
    // '?'.
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

void Running::send(int signal) const { kill(pid_, signal); }

// Polls with WNOHANG every 5 ms, since waitpid has no time limit of its own. A program killed at
// the limit comes back with signal SIGKILL and exit_status -1. An input pipe left open is closed
// only after the end, so waiting does not itself release a program that wants more input.
Finished Running::wait(std::chrono::milliseconds limit) {
    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    if (stdin_writer_ >= 0) close(stdin_writer_);
    stdin_writer_ = -1;
    if (WIFEXITED(status)) finished.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
    // Read only after the program has been reaped, so that everything it wrote is there.
    finished.out = read_file(out_path_);
    finished.err = read_file(err_path_);
    return finished;
}

// Collects six bits a digit and emits a byte whenever eight are there. Characters outside the
// alphabet, such as newlines and '=', are skipped, and leftover bits are dropped: "QUI=" has
// digits 16, 20 and 8, giving 65 after the second and 66 after the third, "AB", with two bits left
// over.
std::string base64_decode(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const auto at = digits.find(c);
        if (at == std::string::npos) continue;
        buffer = buffer << 6 | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

pid_t ended_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Until it is reaped, an ended child remains as a zombie that still holds its ID.
    waitpid(child, nullptr, 0);
    return child;
}

// Pads on the left: 1234 becomes six spaces, the digits and the newline, 11 characters.
std::string pid_text(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

}  // namespace linepattern::testing
