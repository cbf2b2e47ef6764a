#include "platform/linux/signals.h"

#include <signal.h>

#include <initializer_list>

namespace linepattern {

namespace {

volatile sig_atomic_t caught = 0;

void note_signal(int number) {
    if (caught == 0) caught = number;
}

}  // namespace

void catch_termination_signals() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and looks
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(number, &action, nullptr);
}

int caught_signal() { return caught; }

}  // namespace linepattern
