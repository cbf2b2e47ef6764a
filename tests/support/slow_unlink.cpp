// SPDX-License-Identifier: MIT
// Slow removals, for the tests of the UUCP lock: preloaded (LD_PRELOAD),
// it makes every unlink, unlinkat, rename and link of a file in a
// folder wait LINEPATTERN_SLOW_MS milliseconds (20 unless set) before it
// is made. Each gap between a look at a lock and a step on it grows so
// wide that a protocol which removes what it looked at a moment ago
// shows its fault in every round, not once in a thousand.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

void wait_a_while() {
    const char* text = std::getenv("LINEPATTERN_SLOW_MS");
    const long ms = text != nullptr ? std::atol(text) : 20;
    if (ms <= 0) return;
    const timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
    nanosleep(&pause, nullptr);
}

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    wait_a_while();
    return next(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    wait_a_while();
    return next(folder, path, flags);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    wait_a_while();
    return next(from, to);
}

extern "C" int link(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("link");
    wait_a_while();
    return next(from, to);
}
