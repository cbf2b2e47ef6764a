// SPDX-License-Identifier: MIT
// What the service manager is told of a run, and when: the run is ready
// once the port is open and the first frame sent (the first pause), it
// is alive at every pause (the watchdog's keep-alive), its status line's
// words at most once a second, and that it is stopping at the end. Told
// in the pauses, like the status line, so that no notice falls inside a
// frame; the words are the status line's own (status_line.h).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/hosted/end_cause.h"
#include "platform/hosted/service_manager.h"
#include "platform/hosted/status_line.h"

namespace linepattern {

class ServiceNotices {
public:
    using Clock = std::function<std::uint64_t()>;

    // `clock_ns` is a monotonic clock; the time running counts from the
    // construction.
    ServiceNotices(ServiceManager& manager, Clock clock_ns);

    void attach(const RunFactsSource* source) { source_ = source; }

    // A pause begins: a frame has just been sent whole.
    void at_pause();

    // The end, once, on every way out: stopping, with the last words.
    void at_end(const EndCause& cause = {});

    // How often the words may change.
    static constexpr std::uint64_t status_interval_ns = 1'000'000'000;

private:
    std::string words(std::uint64_t now, bool ended, const EndCause& cause) const;

    ServiceManager& manager_;
    Clock clock_ns_;
    const RunFactsSource* source_ = nullptr;
    std::uint64_t start_ns_;
    std::uint64_t status_ns_ = 0;
    bool ready_ = false;
    bool ended_ = false;
};

}  // namespace linepattern
