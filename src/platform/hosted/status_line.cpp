// SPDX-License-Identifier: MIT
#include "platform/hosted/status_line.h"

#include <algorithm>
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

// The beginning of `text` in at most `keep` characters.
std::string first_characters(const std::string& text, std::size_t keep) {
    std::size_t at = 0;
    for (std::size_t kept = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (kept == keep) break;
            ++kept;
        }
    }
    return text.substr(0, at);
}

std::string joined(const std::vector<LinePiece>& pieces, const std::string& name) {
    std::string line;
    for (const LinePiece& piece : pieces) line += piece.is_name ? name : piece.text;
    return line;
}

// The least important piece that may go, or the end.
std::vector<LinePiece>::iterator least_important(std::vector<LinePiece>& pieces) {
    auto found = pieces.end();
    for (auto it = pieces.begin(); it != pieces.end(); ++it) {
        if (it->rank > 0 && !it->is_name && (found == pieces.end() || it->rank > found->rank)) found = it;
    }
    return found;
}

const std::string head = "linepattern: ";

}  // namespace

std::string fitted_line(const std::vector<LinePiece>& given, std::size_t width, std::size_t name_floor) {
    std::vector<LinePiece> pieces = given;
    std::string name;
    for (const LinePiece& piece : pieces) {
        if (piece.is_name) name = piece.text;
    }
    if (width == 0 || characters(joined(pieces, name)) <= width) return joined(pieces, name);
    const std::size_t floor = std::min(characters(name), std::max<std::size_t>(name_floor, 4));
    // The name as short as the rest leaves room for, not below `floor`.
    const auto shortened = [&](std::size_t least) {
        const std::size_t rest = characters(joined(pieces, ""));
        const std::size_t room = width > rest ? width - rest : 0;
        if (characters(name) <= std::max(room, least)) return name;
        return last_characters(name, std::max(room, least));
    };
    for (;;) {
        const std::string line = joined(pieces, shortened(floor));
        if (characters(line) <= width) return line;
        const auto piece = least_important(pieces);
        if (piece == pieces.end()) break;
        pieces.erase(piece);
    }
    return first_characters(joined(pieces, shortened(std::min<std::size_t>(characters(name), 3))), width);
}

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

namespace {

// The line's pieces after the port's name, each with its rank: where the
// terminal is narrow, what goes first is the program's name (the person
// just ran it), the device, the time, the break; at the end also what is
// in brackets, then the count, before what ended the run.
std::vector<LinePiece> run_pieces(const RunFacts& facts, std::uint64_t running_ns, bool ended, const EndCause& cause) {
    const std::string cycles = std::to_string(facts.cycles) + (facts.cycles == 1 ? " cycle" : " cycles");
    const std::string why = ended ? end_cause_text(cause) : std::string();
    std::vector<LinePiece> pieces;
    const bool checking = !facts.check.empty();
    if (checking && !ended) {
        // A state of the check with every input named is long: its time,
        // which its "(1 of 2)" stands for, goes first.
        pieces.push_back({": " + facts.check});
    } else if (ended) {
        pieces.push_back({checking ? (facts.check_done ? ": check done" : ": check ended early") : ": ended"});
        if (!checking) pieces.push_back({" after " + cycles, 2});
        // What is in brackets ("(unplugged?)") may go, the cause not.
        const std::size_t bracket = why.find(" (");
        if (!why.empty()) pieces.push_back({", " + why.substr(0, bracket)});
        if (bracket != std::string::npos) pieces.push_back({why.substr(bracket), 1});
    } else {
        pieces.push_back({": " + cycles + " sent"});
    }
    pieces.push_back({", " + running_time(running_ns), checking && !ended ? 8 : 5});
    // The check's own text names the break while it runs, and it sends no
    // frame: a device's outputs would say nothing.
    if (!checking || ended) {
        pieces.push_back({std::string(", ") + break_text(facts.txd, ended, facts.close_releases_break), 3});
    }
    if (facts.has_device && !checking) pieces.push_back({", device " + device_text(facts.device), 6});
    return pieces;
}

}  // namespace

std::string run_words(const RunFacts& facts, std::uint64_t running_ns, bool ended, const EndCause& cause) {
    std::string words;
    for (const LinePiece& piece : run_pieces(facts, running_ns, ended, cause)) words += piece.text;
    return words.substr(2);  // without the ": " that follows the port's name
}

std::string status_text(const char* port, const RunFacts& facts, std::uint64_t running_ns, bool ended,
                        std::size_t width, const EndCause& cause) {
    std::vector<LinePiece> pieces = {{head, 7}, {printable(port), 0, true}};
    for (LinePiece& piece : run_pieces(facts, running_ns, ended, cause)) pieces.push_back(std::move(piece));
    return fitted_line(pieces, width, 16);
}

std::string intro_text(const char* port, const std::string& kind, const std::string& named_as, bool escape_ends_it,
                       std::size_t width) {
    std::vector<LinePiece> pieces = {{head, 7}};
    if (!named_as.empty()) pieces.push_back({printable(named_as.c_str()) + " taken as ", 2});
    pieces.push_back({printable(port), 0, true});
    if (!kind.empty()) pieces.push_back({" (" + kind + ")", 5});
    pieces.push_back({": running", escape_ends_it ? 3 : 0});
    if (escape_ends_it) pieces.push_back({", Escape ends it"});
    // The port in full, unless nothing else would fit.
    return fitted_line(pieces, width, characters(printable(port)));
}

std::string reminder_text(const char* port, std::size_t width) {
    return fitted_line({{head, 7}, {printable(port), 0, true}, {": only Escape ends it"}, {" (other keys are ignored)", 5}},
                       width, 16);
}

StatusLine::StatusLine(const char* port, bool in_place, Clock clock_ns, Writer write, Width width)
    : port_(port), in_place_(in_place), clock_ns_(std::move(clock_ns)), write_(std::move(write)),
      width_(std::move(width)), start_ns_(clock_ns_()) {}

void StatusLine::introduce(std::string kind, std::string named_as, bool escape_ends_it) {
    introduced_ = true;
    kind_ = std::move(kind);
    named_as_ = std::move(named_as);
    escape_ends_it_ = escape_ends_it;
}

void StatusLine::key_ignored() {
    reminding_ = true;
    reminder_from_ns_ = clock_ns_();
}

void StatusLine::at_pause() {
    if (ended_ || (shown_ && !in_place_)) return;
    const std::uint64_t now = clock_ns_();
    if (shown_ && now - shown_ns_ < interval_ns) return;
    write_line(false, now);
}

void StatusLine::at_step() {
    if (!ended_) write_line(false, clock_ns_());
}

void StatusLine::at_end(const EndCause& cause) {
    if (ended_) return;
    write_line(true, clock_ns_(), cause);
    ended_ = true;
}

std::size_t StatusLine::line_width() const {
    const std::size_t columns = width_ ? width_() : 0;
    return (columns != 0 ? columns : fallback_columns) - 1;
}

void StatusLine::write_line(bool ended, std::uint64_t now, const EndCause& cause) {
    const RunFacts facts = source_ != nullptr ? source_->run_facts() : RunFacts{};
    if (!in_place_) {
        write_(status_text(port_, facts, now - start_ns_, ended, 0, cause) + "\n");
        shown_ = true;
        shown_ns_ = now;
        return;
    }
    const std::size_t width = line_width();
    std::string text;
    if (!ended && reminding_ && now - reminder_from_ns_ < hint_ns) {
        text = reminder_text(port_, width);
    } else if (!ended && introduced_ && now - start_ns_ < hint_ns && facts.check.empty()) {
        // The check's steps are what a person watches for: they are not
        // held back by the first words, which the end line repeats.
        text = intro_text(port_, kind_, named_as_, escape_ends_it_, width);
    } else {
        text = status_text(port_, facts, now - start_ns_, ended, width, cause);
    }
    shown_ns_ = now;
    // The same line again would change nothing on the screen.
    if (!ended && shown_ && text == shown_text_ && width == shown_width_) return;
    // A terminal made narrower than the line shown has wrapped it (or
    // cut it): the next begins on a line of its own, as "\r" could not
    // reach the other.
    const std::size_t shown_size = characters(shown_text_);
    const std::string fresh = shown_ && width < shown_size ? "\n" : "";
    // Back to the line's start, and spaces over what a longer line left,
    // within the width; the final line ends it.
    const std::size_t size = characters(text);
    const std::size_t covered = fresh.empty() ? std::min(shown_size, width) : 0;
    const std::string cover(covered > size ? covered - size : 0, ' ');
    write_(fresh + "\r" + text + cover + (ended ? "\n" : ""));
    shown_width_ = width;
    shown_text_ = text;
    shown_ = true;
}

}  // namespace linepattern
