// SPDX-License-Identifier: MIT
// The layout --list-ports shares on every system.
#include "ports/port_listing.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

// Each column as wide as its widest entry, the heading's included,
// counted in characters; two spaces between; no line ends in spaces,
// whether its last column is short or empty.
TEST(AlignedList, AlignsEachColumnToItsWidestEntryUnderTheHeading) {
    const std::string text = aligned_list({"PORT", "KIND", "NOTE"}, {
                                                                        {"/dev/ttyS0", "16550A UART (serial)", ""},
                                                                        {"/dev/ttyUSB0", "USB adapter (ftdi_sio) \xc3\xa9", "in use"},
                                                                        {"COM3", "x", "y"},
                                                                    });
    EXPECT_EQ(text,
              "PORT          KIND                      NOTE\n"
              "/dev/ttyS0    16550A UART (serial)\n"
              "/dev/ttyUSB0  USB adapter (ftdi_sio) \xc3\xa9  in use\n"
              "COM3          x                         y\n");
}

// A script that finds no port reads nothing: no heading without a row.
TEST(AlignedList, NoRowsNoHeading) { EXPECT_EQ(aligned_list({"PORT", "KIND"}, {}), ""); }

}  // namespace
}  // namespace linepattern
