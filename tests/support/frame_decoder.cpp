// SPDX-License-Identifier: MIT
#include "support/frame_decoder.h"

namespace linepattern::testing {

std::vector<DecodedFrame> frames_of_mcr_values(const std::vector<int>& values) {
    std::vector<DecodedFrame> frames;
    FrameDecoder decoder;
    std::uint64_t time = 0;
    for (const int value : values) {
        // Time advances on every value, edge or not, so a frame's first_edge and last_edge are
        // indexes into values.
        if (auto frame = decoder.mcr(time++, static_cast<unsigned>(value))) frames.push_back(*frame);
    }
    // Fewer than sixteen bits left over are dropped, as finish() is not called.
    return frames;
}

}  // namespace linepattern::testing
