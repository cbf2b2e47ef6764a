// SPDX-License-Identifier: MIT
#include "platform/linux/signals.h"

#include <signal.h>

#include <initializer_list>

#include "platform/hosted/host_system.h"

namespace linepattern {

namespace {

// Written inside signal handlers and read in ordinary code, hence volatile sig_atomic_t.
volatile sig_atomic_t caught = 0;
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t continued = 0;

void note_termination(int number) {
    // The first signal is kept: SIGINT followed by SIGTERM still reads as SIGINT.
    if (caught == 0) caught = number;
    events_noted.store(true, std::memory_order_relaxed);
}
void note_stop(int number) {
    // Here the latest counts: SIGTSTP and then SIGTTOU, with no call to take_stop_signal between
    // them, leaves SIGTTOU.
    stop_signal = number;
    events_noted.store(true, std::memory_order_relaxed);
}
void note_continue(int) {
    continued = 1;
    events_noted.store(true, std::memory_order_relaxed);
}

constexpr int terminating[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGTERM,
    SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
};
// Caught once: a real fault must not return to the instruction forever.
constexpr int faults[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
constexpr int job_control[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool inherited_as_ignored(int number) {
    // With a null new action, sigaction reports the present one and changes nothing.
    struct sigaction found {};
    return sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

// No SA_RESTART: a blocked read returns EINTR, and the platform looks.
void handle(int number, void (*handler)(int), int flags = 0) {
    if (inherited_as_ignored(number)) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

}  // namespace

void catch_signals() {
    for (const int number : terminating) handle(number, note_termination);
    // A loop and not a table, as SIGRTMIN and SIGRTMAX are not compile-time constants in glibc.
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) handle(number, note_termination);
    // SA_RESETHAND restores the default action as the handler is entered, so a faulting
    // instruction that runs again ends the process.
    for (const int number : faults) handle(number, note_termination, SA_RESETHAND);
    for (const int number : job_control) handle(number, note_stop);
    handle(SIGCONT, note_continue);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

int caught_signal() { return caught; }

int take_stop_signal() {
    const int number = stop_signal;
    stop_signal = 0;
    return number;
}

bool take_continued() {
    const bool was = continued != 0;
    continued = 0;
    return was;
}

void stop_as(int number) {
    struct sigaction stopping {}, mine {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    // The default action has to be in place for the raise; with note_stop still installed, the
    // signal would be noted again and nothing would stop.
    sigaction(number, &stopping, &mine);
    raise(number);  // stopped here until continued
    // From here the next stop signal is noted again, which gives the caller time to put the
    // terminal back first.
    sigaction(number, &mine, nullptr);
}

}  // namespace linepattern
