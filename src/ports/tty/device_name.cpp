// SPDX-License-Identifier: MIT
#include "ports/tty/device_name.h"

#include <sys/stat.h>

namespace linepattern {

namespace {

// Anything by that name, a link that leads nowhere too: a file the user
// made there is what the user meant.
bool something_at(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::string under_dev(const char* name, const std::string& dev) {
    const std::string given = name;
    if (given.empty() || given[0] == '/' || given == "." || given == ".." || given.rfind("./", 0) == 0 ||
        given.rfind("../", 0) == 0) {
        return {};
    }
    return dev + "/" + given;
}

std::string device_path_for(const char* name, const std::string& dev, const std::string& here) {
    const std::string device = under_dev(name, dev);
    if (device.empty() || something_at(here + "/" + name) || !something_at(device)) return name;
    return device;
}

}  // namespace linepattern
