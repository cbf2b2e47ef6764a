// SPDX-License-Identifier: MIT
// Turns the levels of DTR and RTS into the frames a device on the wire
// takes: at each rising edge of DTR, RTS is the bit. Every source of line
// levels in the tests (the driver's writes, a trace, DOSBox's null modem,
// QEMU's register log) parses into levels and hands them here.
//
// Frames are cut one of two ways: every sixteen bits, or, for sources
// with time, wherever DTR rests longer than a gap (a pause), so that a
// frame with an extra edge or a missing one shows as 17 or 15 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace linepattern::testing {

struct DecodedFrame {
    std::uint16_t value = 0;  // the last sixteen bits, first bit most significant
    int bits = 0;
    std::uint64_t first_edge = 0;  // rising edges of DTR, in the source's time units
    std::uint64_t last_edge = 0;
    std::uint16_t outputs = 0;  // Q15..Q0 after the last edge, where the source has them
    std::uint16_t outputs_known = 0;
};

class FrameDecoder {
public:
    // `gap` 0: a frame is sixteen bits. Otherwise a rising edge more than
    // `gap` after the last one begins a new frame.
    explicit FrameDecoder(std::uint64_t gap = 0) : gap_(gap) {}

    // The lines from `time` on, each '0', '1' or 'x' (unknown). Gives the
    // frame that this change completed, if any. An edge from an unknown
    // level is not counted: nobody can tell whether the device saw it.
    std::optional<DecodedFrame> lines(std::uint64_t time, char dtr, char rts) {
        std::optional<DecodedFrame> done;
        const bool rising = dtr_ == '0' && dtr == '1';
        dtr_ = dtr;
        if (!rising) return done;
        if (gap_ != 0 && current_.bits != 0 && time - current_.last_edge > gap_) {
            done = current_;
            current_ = DecodedFrame{};
        }
        if (current_.bits == 0) current_.first_edge = time;
        current_.value = static_cast<std::uint16_t>(current_.value << 1 | (rts == '1' ? 1 : 0));
        ++current_.bits;
        current_.last_edge = time;
        if (gap_ == 0 && current_.bits == 16) {
            done = current_;
            current_ = DecodedFrame{};
        }
        return done;
    }

    // The same, from an MCR value: DTR is bit 0, RTS bit 1.
    std::optional<DecodedFrame> mcr(std::uint64_t time, unsigned value) {
        return lines(time, value & 1 ? '1' : '0', value & 2 ? '1' : '0');
    }

    // The frame in progress at the end, if any bits of it came.
    std::optional<DecodedFrame> finish() {
        std::optional<DecodedFrame> done;
        if (current_.bits != 0) done = current_;
        current_ = DecodedFrame{};
        return done;
    }

private:
    std::uint64_t gap_;
    char dtr_ = 'x';
    DecodedFrame current_;
};

// Every frame of a run of MCR values, one per time unit, DTR unknown
// before the first; frames of sixteen bits.
std::vector<DecodedFrame> frames_of_mcr_values(const std::vector<int>& values);

}  // namespace linepattern::testing
