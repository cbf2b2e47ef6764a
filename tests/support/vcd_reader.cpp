// SPDX-License-Identifier: MIT
#include "support/vcd_reader.h"

#include <algorithm>
#include <sstream>

#include "support/expected_frames.h"
#include "support/process.h"

namespace linepattern::testing {

// Relies on changes being in rising order of time, and is 'x' before the first. With (5,'0') and
// (5,'1') recorded, time 4 gives 'x' and time 5 gives '1', the later of the two.
char VcdWire::value_at(std::uint64_t time) const {
    char value = 'x';
    for (const auto& [at, changed] : changes) {
        if (at > time) break;
        value = changed;
    }
    return value;
}

// Reads word by word, first the declarations, then the changes. A fault goes into errors and
// reading goes on, so one pass can report several; callers look at errors before they trust the
// rest.
Vcd parse_vcd(const std::string& text) {
    Vcd vcd;
    std::istringstream in(text);
    std::map<std::string, std::string> name_of;  // identifier -> name
    std::string word;
    bool definitions_done = false;
    bool have_time = false;
    std::uint64_t time = 0;
    // Takes the words up to $end, or drops them when given nullptr. If the text runs out first, w
    // is left as something other than $end, which is how the missing end is noticed.
    auto skip_to_end = [&](std::vector<std::string>* words) {
        std::string w;
        while (in >> w && w != "$end")
            if (words) words->push_back(w);
        if (w != "$end") vcd.errors.push_back("a section without $end");
    };
    while (in >> word) {
        if (!definitions_done) {
            if (word == "$var") {
                std::vector<std::string> parts;
                skip_to_end(&parts);
                // "$var wire 1 ! DTR $end" gives the type, the width, the identifier and the name,
                // in that order; words after the name are ignored.
                if (parts.size() < 4) {
                    vcd.errors.push_back("short $var");
                    continue;
                }
                VcdWire wire;
                wire.name = parts[3];
                wire.width = std::stoi(parts[1]);
                if (parts[0] != "wire") vcd.errors.push_back("not a wire: " + wire.name);
                if (wire.width != 1) vcd.errors.push_back("a vector: " + wire.name);
                if (name_of.count(parts[2])) vcd.errors.push_back("identifier used twice");
                name_of[parts[2]] = wire.name;
                vcd.order.push_back(wire.name);
                vcd.wires[wire.name] = wire;
            } else if (word == "$timescale") {
                std::vector<std::string> parts;
                skip_to_end(&parts);
                for (const auto& part : parts) vcd.timescale += part;
            } else if (word == "$enddefinitions") {
                skip_to_end(nullptr);
                definitions_done = true;
            } else if (word[0] == '$') {
                // Scopes are passed over like any other section, so wires are known by their bare
                // names.
                skip_to_end(nullptr);
            } else {
                vcd.errors.push_back("unexpected in the header: " + word);
            }
            continue;
        }
        // Only the brackets of the $dumpvars block are skipped; the initial values inside it are
        // read below as ordinary changes.
        if (word == "$dumpvars" || word == "$end") continue;
        if (word[0] == '#') {
            const std::uint64_t next = std::stoull(word.substr(1));
            // An equal time is an error too: all changes at one time belong under one stamp. The
            // new time is taken even so.
            if (have_time && next <= time) vcd.errors.push_back("time does not rise at " + word);
            time = next;
            have_time = true;
            vcd.last_time = time;
            continue;
        }
        // Value and identifier are one word: "1!" sets the wire declared as "!" to '1'.
        const char value = word[0];
        if (value != '0' && value != '1' && value != 'x' && value != 'z') {
            vcd.errors.push_back("not a scalar change: " + word);
            continue;
        }
        if (!have_time) vcd.errors.push_back("a change before any time");
        const auto found = name_of.find(word.substr(1));
        if (found == name_of.end()) {
            vcd.errors.push_back("unknown identifier in " + word);
            continue;
        }
        // The wire is there already, since each $var fills name_of and wires together.
        vcd.wires[found->second].changes.emplace_back(time, value);
    }
    if (!definitions_done) vcd.errors.push_back("no $enddefinitions");
    return vcd;
}

// The gap is in the trace's own time units. A trace without DTR or RTS gives no frames, not an
// error.
std::vector<DecodedFrame> decode_frames(const Vcd& vcd, std::uint64_t gap) {
    std::vector<DecodedFrame> frames;
    const auto dtr = vcd.wires.find("DTR");
    const auto rts = vcd.wires.find("RTS");
    if (dtr == vcd.wires.end() || rts == vcd.wires.end()) return frames;
    // Each time at which either line changes, in order, with the levels
    // after every change at that time.
    std::vector<std::uint64_t> times;
    for (const auto* wire : {&dtr->second, &rts->second})
        for (const auto& change : wire->changes) times.push_back(change.first);
    std::sort(times.begin(), times.end());
    // Lines that change together must reach the decoder as one step. DTR changing at 10 and 30 and
    // RTS at 10 and 20 gives 10, 20, 30, with both new levels seen at 10.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    FrameDecoder decoder(gap);
    for (const std::uint64_t time : times) {
        if (auto frame = decoder.lines(time, dtr->second.value_at(time), rts->second.value_at(time)))
            frames.push_back(*frame);
    }
    // No later edge follows the last frame to close it, so the decoder is asked for what it still
    // holds.
    if (auto frame = decoder.finish()) frames.push_back(*frame);
    // The device's outputs after each frame's last edge, where the trace has them.
    for (DecodedFrame& frame : frames) {
        for (int q = 0; q < 16; ++q) {
            const auto output = vcd.wires.find("Q" + std::to_string(q));
            if (output == vcd.wires.end()) continue;
            const char level = output->second.value_at(frame.last_edge);
            // The known bit tells a low output from an absent or undefined one: Q3 at '0' sets bit
            // 3 here alone, at '1' in both masks, at 'x' in neither.
            if (level == '0' || level == '1') frame.outputs_known |= static_cast<std::uint16_t>(1u << q);
            if (level == '1') frame.outputs |= static_cast<std::uint16_t>(1u << q);
        }
    }
    return frames;
}

std::size_t frames_so_far(const std::string& path) {
    // The parser's errors are left unread: a last word cut to "1", its identifier not yet written,
    // only adds an error and leaves the count standing.
    return decode_frames(parse_vcd(read_file(path)), 20 * trace_units_per_ms).size();
}

}  // namespace linepattern::testing
