// The Linux build's default port and help text.
#pragma once

#include "platform/common/options.h"

namespace linepattern {

inline constexpr const char* default_port = "/dev/ttyS0";

// The --help text.
extern const char* const help_text;

}  // namespace linepattern
