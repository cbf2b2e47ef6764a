// SPDX-License-Identifier: MIT
#include "ports/tty/kernel_name.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "util/posix/small_file.h"

namespace linepattern {

namespace {

bool node_of(const std::string& path, dev_t device) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

// The better of two names of one device: the kernel's tty names start
// so; of two alike, the first in order, so that every program that looks
// comes to the same one.
bool better(const std::string& name, const std::string& than) {
    if (than.empty()) return true;
    const bool tty = name.rfind("tty", 0) == 0, than_tty = than.rfind("tty", 0) == 0;
    if (tty != than_tty) return tty;
    return name < than;
}

std::string node_name_in(const std::string& dev, dev_t device) {
    std::string found;
    DIR* folder = ::opendir(dev.c_str());
    if (folder == nullptr) return found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && node_of(dev + "/" + name, device) && better(name, found)) found = name;
    }
    ::closedir(folder);
    return found;
}

}  // namespace

std::string kernel_name_of(dev_t device, const std::string& path, const std::string& sys, const std::string& dev) {
    const std::string char_devices = sys + "/dev/char";
    struct stat status {};
    if (::stat(char_devices.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return last_part(link_target(char_devices + "/" + std::to_string(major(device)) + ":" +
                                     std::to_string(minor(device))));
    }
    if (std::string name = node_name_in(dev, device); !name.empty()) return name;
    const std::string real = resolved_path(path);
    if (!real.empty() && parent_of(real) == dev && node_of(real, device)) return last_part(real);
    return {};
}

}  // namespace linepattern
