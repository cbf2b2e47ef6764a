// SPDX-License-Identifier: MIT
// The text of the small files the kernel shows (sysfs, /proc) and the
// paths between them, with plain POSIX calls: what lists the ports needs
// no stream library. Nothing here knows of ports: any POSIX code of the
// program may read a small file so.
#pragma once

#include <string>

namespace linepattern {

// The whole text of a small file; empty if it cannot be read.
std::string file_text(const std::string& path);

// Its first line, without the newline.
std::string first_line(const std::string& path);

// Where a path leads, links resolved; empty if it leads nowhere.
std::string resolved_path(const std::string& path);

// The target of a symbolic link; empty if it is none.
std::string link_target(const std::string& path);

// The last part of a path, and all before it ("/" for a part of the root).
std::string last_part(const std::string& path);
std::string parent_of(const std::string& path);

bool exists(const std::string& path);

}  // namespace linepattern
