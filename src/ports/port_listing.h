// SPDX-License-Identifier: MIT
// The layout --list-ports shares on every system: a heading that names
// the columns, then a row a port, each column as wide as its widest
// entry, two spaces between. Each system's list (tty/port_list.h,
// com/com_port_list.h) says what its columns are.
#pragma once

#include <string>
#include <vector>

namespace linepattern {

using ListColumns = std::vector<std::string>;

// `heading` and then each of `rows`, a line each, the columns aligned in
// characters (a UTF-8 sequence counts once) and no line ending in
// spaces; nothing at all where there are no rows, so that a script that
// finds no port reads nothing. Entries are printable already.
std::string aligned_list(const ListColumns& heading, const std::vector<ListColumns>& rows);

}  // namespace linepattern
