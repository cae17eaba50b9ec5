// SPDX-License-Identifier: GPL-3.0-or-later
// Scan codes a host has collected, handed out in order.
#pragma once
#include <cstdint>
#include <deque>

inline int TakeScanCodes(std::deque<uint8_t>& queue, uint8_t* buffer, int capacity) {
    int n = 0;
    while (n < capacity && !queue.empty()) {
        buffer[n++] = queue.front();
        queue.pop_front();
    }
    return n;
}
