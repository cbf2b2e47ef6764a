// SPDX-License-Identifier: MIT
// Slow removals, for the tests of the UUCP lock: preloaded (LD_PRELOAD),
// it makes each call that LINEPATTERN_SLOW_CALLS names (of unlink,
// unlinkat, rename and link, separated by commas; the removals, unlink,
// unlinkat and rename, unless set) wait LINEPATTERN_SLOW_MS milliseconds
// (20 unless set) before it is made. The gap between a look at a lock
// and its removal grows so wide that a protocol which removes what it
// looked at a moment ago, while another puts a fresh lock in its place,
// shows its fault in every round, not once in a thousand.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

namespace {

bool slowed(const char* call) {
    const char* calls = std::getenv("LINEPATTERN_SLOW_CALLS");
    if (calls == nullptr) calls = "unlink,unlinkat,rename";
    const std::size_t length = std::strlen(call);
    for (const char* at = calls; (at = std::strstr(at, call)) != nullptr; at += length) {
        const bool starts = at == calls || at[-1] == ',';
        const bool ends = at[length] == '\0' || at[length] == ',';
        if (starts && ends) return true;
    }
    return false;
}

void wait_a_while(const char* call) {
    if (!slowed(call)) return;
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
    wait_a_while("unlink");
    return next(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    wait_a_while("unlinkat");
    return next(folder, path, flags);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    wait_a_while("rename");
    return next(from, to);
}

extern "C" int link(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("link");
    wait_a_while("link");
    return next(from, to);
}
