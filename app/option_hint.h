// SPDX-License-Identifier: GPL-3.0-or-later
// The option a user most likely meant when the one typed does not exist.
#pragma once
#include <string>
#include <vector>

// Among candidates (each written as on the command line, "-cpuspeed" or
// "--frames"), the one nearest to typed: the same name in other letter case,
// else the only one that typed begins, else the one within two typing
// mistakes (letters added, left out or changed), the nearest first. Empty
// when none is near enough.
std::string NearestOption(const std::string& typed, const std::vector<std::string>& candidates);
