// SPDX-License-Identifier: MIT
// The log of pty_modem_lines.so, written with the times of the calls
// (LINEPATTERN_MODEM_LOG_TIMES=1): what each call did to the pty's lines.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace linepattern::testing {

struct ModemCall {
    std::string what;   // MSET, MGET, SBRK, CBRK
    int dtr = 0, rts = 0;  // after an MSET, or what an MGET found
    std::uint64_t at = 0;  // CLOCK_MONOTONIC, nanoseconds
};

inline std::vector<ModemCall> parse_timed_modem_log(const std::string& text) {
    std::vector<ModemCall> calls;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ModemCall call;
        fields >> call.what;
        if (call.what == "MSET" || call.what == "MGET") fields >> call.dtr >> call.rts;
        fields >> call.at;
        if (fields.fail()) continue;  // a line without its time: not this log's
        calls.push_back(call);
    }
    return calls;
}

// The lines as the calls left them, one entry a change of any of them:
// DTR, RTS, and TxD in break (from SBRK and CBRK), with when it changed.
struct LineState {
    bool dtr = false, rts = false, brk = false;
    std::uint64_t at = 0;
};

inline std::vector<LineState> line_changes(const std::vector<ModemCall>& calls) {
    std::vector<LineState> states;
    LineState now;
    bool first = true;
    for (const ModemCall& call : calls) {
        LineState next = now;
        if (call.what == "MSET") {
            next.dtr = call.dtr != 0;
            next.rts = call.rts != 0;
        } else if (call.what == "SBRK") {
            next.brk = true;
        } else if (call.what == "CBRK") {
            next.brk = false;
        } else {
            continue;
        }
        next.at = call.at;
        if (first || next.dtr != now.dtr || next.rts != now.rts || next.brk != now.brk) states.push_back(next);
        first = false;
        now = next;
    }
    return states;
}

}  // namespace linepattern::testing
