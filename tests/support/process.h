// SPDX-License-Identifier: MIT
// Runs the real program for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace linepattern::testing {

struct Finished {
    int exit_status = -1;  // -1 when killed by a signal
    int signal = 0;        // the signal that killed it, if any
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> arguments;  // after the program's name
    std::string program;                 // empty: linepattern itself
    // Standard input: a file opened for reading, or, when `stdin_pipe` is
    // set, a pipe holding those bytes and then closed; or not open at all.
    std::string stdin_path = "/dev/null";
    bool stdin_pipe = false;
    std::string stdin_bytes;
    bool stdin_closed = false;
    // `stdin_path` opened for writing only, as nohup leaves standard input.
    bool stdin_write_only = false;
    // With `stdin_pipe`: the pipe is left open after its bytes, so that
    // the program waits for more, until the Running object goes.
    bool stdin_left_open = false;
    // Standard output the same open file as standard error (2>&1), whose
    // bytes are then all in Finished::err.
    bool output_to_error = false;
    std::vector<std::string> environment;  // NAME=value, added to a minimal one
};

class Running {
public:
    explicit Running(const Launch& launch);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    pid_t pid() const { return pid_; }
    void send(int signal) const;
    // Waits for the end, at most `limit`; kills the program after that.
    Finished wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // What it has written to standard output so far.
    std::string output_so_far() const;
    // The file its standard error goes to, to read while it runs.
    const std::string& error_path() const { return err_path_; }

private:
    pid_t pid_ = -1;
    int stdin_writer_ = -1;
    std::string out_path_;
    std::string err_path_;
};

// A fresh, empty temporary folder, removed by the destructor.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
};

std::string read_file(const std::string& path);

// Polls `condition` until it holds, at most `limit`; whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(90));

// Whether process `pid` is blocked reading its standard input: the stop
// test waiting for redirected input.
bool waits_for_input(pid_t pid);

// The bytes of base64 text (a guest's files come through its console so).
std::string base64_decode(const std::string& text);

// The state letter of process `pid` from /proc ('S' sleeping, 'R' running).
char state_of(pid_t pid);

// What a shell command writes to standard output.
std::string shell_output(const std::string& command);

// The ID of a process that has ended and been reaped: no process has it,
// for as long as the test needs.
pid_t ended_process();

// A process ID as a UUCP lock file holds it: ten columns and a newline.
std::string pid_text(long pid);

}  // namespace linepattern::testing
