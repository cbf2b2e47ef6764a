// SPDX-License-Identifier: MIT
// A serial device named the short way, as a systemd instance or a
// person who read `ls /dev` names it: "ttyUSB0", "pts/3",
// "serial/by-id/usb-FTDI_...". Such a bare name that is no file where
// the program runs is taken as the device under /dev; a name that is a
// file there, or a path by its look (/dev/ttyUSB0, ./ttyUSB0), is taken
// as given.
#pragma once

#include <string>

namespace linepattern {

// The /dev path a bare name would stand for ("/dev/ttyUSB0" for
// "ttyUSB0"); empty for a name that is a path by its look: absolute, or
// beginning with ./ or ../ (or . or .. alone). `dev` stands for /dev.
std::string under_dev(const char* name, const std::string& dev = "/dev");

// The path the port `name` is opened by: under_dev(name) where that is
// a file and `name` is none in the folder `here` (the working folder);
// otherwise `name` as given.
std::string device_path_for(const char* name, const std::string& dev = "/dev", const std::string& here = ".");

}  // namespace linepattern
