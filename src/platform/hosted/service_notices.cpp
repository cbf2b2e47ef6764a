// SPDX-License-Identifier: MIT
#include "platform/hosted/service_notices.h"

#include <utility>

namespace linepattern {

ServiceNotices::ServiceNotices(ServiceManager& manager, Clock clock_ns)
    : manager_(manager), clock_ns_(std::move(clock_ns)), start_ns_(clock_ns_()) {}

std::string ServiceNotices::words(std::uint64_t now, bool ended, const EndCause& cause) const {
    const RunFacts facts = source_ != nullptr ? source_->run_facts() : RunFacts{};
    return run_words(facts, now - start_ns_, ended, cause);
}

// One notice a pause: the watchdog is kept alive by each, and readiness
// and the words go with it when they are due.
void ServiceNotices::at_pause() {
    if (ended_) return;
    const std::uint64_t now = clock_ns_();
    std::string notice;
    if (!ready_) notice += "READY=1\n";
    if (!ready_ || now - status_ns_ >= status_interval_ns) {
        notice += "STATUS=" + words(now, false, {}) + "\n";
        status_ns_ = now;
    }
    ready_ = true;
    notice += "WATCHDOG=1";
    manager_.notify(notice);
}

void ServiceNotices::at_end(const EndCause& cause) {
    if (ended_) return;
    ended_ = true;
    manager_.notify("STOPPING=1\nSTATUS=" + words(clock_ns_(), true, cause));
}

}  // namespace linepattern
