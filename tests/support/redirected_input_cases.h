// SPDX-License-Identifier: MIT
// How a run with redirected input ends, as one table for every system the
// program runs on (Linux, Windows under Wine, DOS under DOSBox): a byte 27
// ends the cycle it is read in and releases the break; the end of input
// ends the run at once, the break held. Each system's tests run every
// case through a runner of their own and check the frames here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "support/frame_decoder.h"

namespace linepattern::testing {

struct RedirectedInputCase {
    const char* name;
    std::string input;  // standard input's bytes
    std::size_t cycles;
    bool break_released;  // TxD out of break at the end
};

const std::vector<RedirectedInputCase>& redirected_input_cases();

// A case as GoogleTest shows a parameter (the test list, a failure): its
// name and its fields, the input's bytes escaped, e.g.
// `escape_third: input "AB\x1B", 3 cycles, break released`.
void PrintTo(const RedirectedInputCase& c, std::ostream* out);

// What a source of line levels can show of the cycles.
struct CycleShape {
    std::uint64_t shortest_pause, longest_pause;  // between frames, in the source's units
    // DTR's first rise from low is an edge of its own (a 17-bit first
    // frame), where the source saw DTR low before the program began.
    bool first_edge_extra = false;
    bool device_outputs = false;  // the source shows the device's outputs
};

// `frames` are `cycles` whole cycles of the frames in order, paused as
// `shape` says.
void expect_cycles(const std::vector<DecodedFrame>& frames, std::size_t cycles, const CycleShape& shape);

}  // namespace linepattern::testing
