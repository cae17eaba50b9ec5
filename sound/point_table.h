// SPDX-License-Identifier: GPL-3.0-or-later
// A table given by a few points (index, value) in rising index order, filled
// in straight lines between them (integer division, rounding toward zero).
#pragma once
#include <array>
#include <cstddef>

struct TablePoint {
    int index, value;
};

template <typename T, size_t Size, size_t Count>
constexpr std::array<T, Size> StraightLinesThrough(const TablePoint (&points)[Count]) {
    std::array<T, Size> t{};
    for (size_t i = 0; i + 1 < Count; i++) {
        const TablePoint a = points[i], b = points[i + 1];
        for (int p = a.index; p <= b.index; p++)
            t[size_t(p)] = T(a.value + (b.value - a.value) * (p - a.index) / (b.index - a.index));
    }
    return t;
}
