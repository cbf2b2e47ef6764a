// SPDX-License-Identifier: MIT
// QEMU's log of the control transfers to its emulated FTDI adapters
// (-d trace:usb_serial_handle_control), as the guests' ftdi_sio driver
// sends them.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace linepattern::testing {

// FTDI vendor requests, as QEMU logs them.
inline constexpr int reset = 0x4000, set_modem_control = 0x4001, set_baud_rate = 0x4003, set_data = 0x4004;
inline constexpr int data_break = 1 << 14;
inline constexpr int baud_300 = 0x2710, baud_600 = 0x1388;  // the guests' markers around a run

struct Transfer {
    int request;
    int value;
    int address = 0;  // the adapter's USB address, new at each plug
};

// The transfers to the adapter on a bus (0 the first controller), in order.
inline std::vector<Transfer> parse_usb_log(const std::string& text, int bus) {
    std::vector<Transfer> transfers;
    const std::regex line("usb_serial_handle_control dev " + std::to_string(bus) +
                          ":([0-9]+) got control 0x([0-9a-f]+), value 0x([0-9a-f]+)");
    std::istringstream lines(text);
    for (std::string text_line; std::getline(lines, text_line);) {
        std::smatch match;
        if (std::regex_search(text_line, match, line)) {
            transfers.push_back({std::stoi(match[2], nullptr, 16), std::stoi(match[3], nullptr, 16), std::stoi(match[1])});
        }
    }
    return transfers;
}

// The runs, in the order the guest made them, each between a baud rate
// of 300 and the next of 600.
inline std::vector<std::vector<Transfer>> marked_runs(const std::vector<Transfer>& transfers) {
    std::vector<std::vector<Transfer>> runs;
    bool in_run = false;
    for (const Transfer& transfer : transfers) {
        if (transfer.request == set_baud_rate && transfer.value == baud_300 && !in_run) {
            runs.emplace_back();
            in_run = true;
        } else if (transfer.request == set_baud_rate && transfer.value == baud_600 && in_run) {
            in_run = false;
        } else if (in_run) {
            runs.back().push_back(transfer);
        }
    }
    return runs;
}

}  // namespace linepattern::testing
