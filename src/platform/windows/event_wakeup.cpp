// SPDX-License-Identifier: MIT
#include "platform/windows/event_wakeup.h"

namespace linepattern {

// Made at the first use, from either thread (a static's start is safe).
HANDLE event_wakeup() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

void wake_for_noted_event() {
    if (const HANDLE event = event_wakeup(); event != nullptr) SetEvent(event);
}

}  // namespace linepattern
