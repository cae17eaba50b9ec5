// SPDX-License-Identifier: GPL-3.0-or-later
// Results of a test run as JUnit XML, the form CI servers read: one test
// suite with a test case for each check, failed ones with their message.
#pragma once
#include <string>
#include <vector>

struct JunitCase {
    std::string name;
    double seconds = 0;    // emulated time, so that the same run writes the same file
    std::string failure;   // empty: passed
};

std::string JunitXml(const std::string& suite, const std::vector<JunitCase>& cases);
// Written whole through the one output-file function; false with problem set.
bool WriteJunit(const std::string& path, const std::string& suite, const std::vector<JunitCase>& cases,
                std::string& problem);
