// The Windows build's default port and help text.
#pragma once

#include "platform/common/options.h"

namespace linepattern {

inline constexpr const char* default_port = "COM1";

// The --help text.
extern const char* const help_text;

}  // namespace linepattern
