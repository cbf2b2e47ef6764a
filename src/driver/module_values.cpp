// SPDX-License-Identifier: MIT
#include "driver/module_values.h"

namespace linepattern {

float port_address;
float pause_length;

}  // namespace linepattern
