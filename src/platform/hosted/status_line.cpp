// SPDX-License-Identifier: MIT
#include "platform/hosted/status_line.h"

#include <cstdio>
#include <utility>

#include "util/printable.h"

namespace linepattern {

namespace {

std::string running_time(std::uint64_t running_ns) {
    const unsigned long long seconds = running_ns / 1'000'000'000u;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string device_text(const DeviceOutputs& device) {
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) {
        if (((device.known >> shift) & 0xF) != 0xF) {
            text += 'x';
        } else {
            text += "0123456789ABCDEF"[(device.values >> shift) & 0xF];
        }
    }
    return text;
}

// After the end, a break left on that the port's close releases is
// not on the wire any more.
const char* break_text(Level txd, bool ended, bool close_releases_break) {
    if (ended && txd == Level::low && close_releases_break) return "break released by the port's close";
    switch (txd) {
        case Level::low: return "break on";
        case Level::high: return "break off";
        case Level::unknown: break;
    }
    return "break not yet set";
}

// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The end of `text` in at most `keep` characters, "..." in front.
std::string last_characters(const std::string& text, std::size_t keep) {
    const std::string dots = "...";
    if (keep <= dots.size()) return dots.substr(0, keep);
    std::size_t at = text.size();
    for (std::size_t kept = 0; at > 0 && kept < keep - dots.size();) {
        --at;
        kept += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    }
    return dots + text.substr(at);
}

}  // namespace

std::string end_cause_text(const EndCause& cause) {
    using Kind = EndCause::Kind;
    switch (cause.kind) {
        case Kind::none: return {};
        case Kind::escape_key: return "Escape pressed";
        case Kind::byte_27: return "byte 27 read";
        case Kind::end_of_input: return "end of input";
        case Kind::cycles_reached: return "--cycles " + std::to_string(cause.cycles) + " reached";
        case Kind::signal:
        case Kind::console_event: return cause.name != nullptr ? cause.name : "an event";
        case Kind::port_gone: return "the port went away (unplugged?)";
        case Kind::port_failed: return "the port failed";
        case Kind::failed: return "failed";
    }
    return {};
}

std::string run_words(const RunFacts& facts, std::uint64_t running_ns, bool ended, const EndCause& cause) {
    const std::string cycles = std::to_string(facts.cycles) + (facts.cycles == 1 ? " cycle" : " cycles");
    const std::string why = ended ? end_cause_text(cause) : std::string();
    std::string words = (ended ? "ended after " + cycles + (why.empty() ? "" : ", " + why) : cycles + " sent") +
                        ", " + running_time(running_ns) + ", " +
                        break_text(facts.txd, ended, facts.close_releases_break);
    if (facts.has_device) words += ", device " + device_text(facts.device);
    return words;
}

std::string status_text(const char* port, const RunFacts& facts, std::uint64_t running_ns, bool ended,
                        std::size_t width, const EndCause& cause) {
    const std::string rest = ": " + run_words(facts, running_ns, ended, cause);
    const std::string head = "linepattern: ";
    std::string name = printable(port);
    if (width != 0 && characters(head + name + rest) > width) {
        const std::size_t fixed = characters(head + rest);
        // The last line is never rewritten, so it may wrap: where even
        // "..." and a character of the name would not fit, the name is
        // kept whole rather than lost.
        if (!ended || fixed + 4 <= width) name = last_characters(name, width > fixed ? width - fixed : 0);
    }
    return head + name + rest;
}

StatusLine::StatusLine(const char* port, bool in_place, Clock clock_ns, Writer write)
    : port_(port), in_place_(in_place), clock_ns_(std::move(clock_ns)), write_(std::move(write)),
      start_ns_(clock_ns_()) {}

void StatusLine::at_pause() {
    if (ended_ || (shown_ && !in_place_)) return;
    const std::uint64_t now = clock_ns_();
    if (shown_ && now - shown_ns_ < interval_ns) return;
    write_line(false, now);
}

void StatusLine::at_end(const EndCause& cause) {
    if (ended_) return;
    write_line(true, clock_ns_(), cause);
    ended_ = true;
}

void StatusLine::write_line(bool ended, std::uint64_t now, const EndCause& cause) {
    const RunFacts facts = source_ != nullptr ? source_->run_facts() : RunFacts{};
    const std::string text =
        status_text(port_, facts, now - start_ns_, ended, in_place_ ? terminal_width : 0, cause);
    if (!in_place_) {
        write_(text + "\n");
    } else {
        // Back to the line's start, and spaces over what a longer line
        // left; the final line ends it.
        const std::size_t size = characters(text);
        const std::string cover(shown_size_ > size ? shown_size_ - size : 0, ' ');
        write_("\r" + text + cover + (ended ? "\n" : ""));
        shown_size_ = size;
    }
    shown_ = true;
    shown_ns_ = now;
}

}  // namespace linepattern
