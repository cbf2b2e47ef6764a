// SPDX-License-Identifier: MIT
// Reads a Value Change Dump as the tests need it, checking as it goes
// what a viewer would refuse, and gives the frames on DTR and RTS.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/frame_decoder.h"

namespace linepattern::testing {

struct VcdWire {
    std::string name;
    int width = 0;
    std::vector<std::pair<std::uint64_t, char>> changes;  // time, '0' '1' 'x' 'z'

    // The value from `time` on (after every change at `time`).
    char value_at(std::uint64_t time) const;
};

struct Vcd {
    std::string timescale;
    std::map<std::string, VcdWire> wires;  // by name
    std::vector<std::string> order;        // names as declared
    std::uint64_t last_time = 0;
    std::vector<std::string> errors;  // empty for a valid file
};

Vcd parse_vcd(const std::string& text);

// The rising edges of DTR, RTS sampled at each, cut into frames wherever
// DTR rests for longer than `gap`.
std::vector<DecodedFrame> decode_frames(const Vcd& vcd, std::uint64_t gap);

// The frames in the trace at `path` as it stands while the run goes on
// (its last record may be cut short), cut at pauses of 20 ms or more.
std::size_t frames_so_far(const std::string& path);

}  // namespace linepattern::testing
