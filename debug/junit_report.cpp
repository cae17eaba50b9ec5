// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/junit_report.h"

#include <cstdio>

#include "platform/replacement_file.h"

namespace {

// Text in an attribute: the five characters XML reserves, and control
// characters, which XML 1.0 cannot hold, as a space.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c; break;
        }
    }
    return out;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

std::string JunitXml(const std::string& suite, const std::vector<JunitCase>& cases) {
    int failures = 0;
    double total = 0;
    for (const JunitCase& c : cases) {
        failures += !c.failure.empty();
        total += c.seconds;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    xml += "  <testsuite name=\"" + Escaped(suite) + "\" tests=\"" + std::to_string(cases.size()) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" time=\"" + Seconds(total) + "\">\n";
    for (const JunitCase& c : cases) {
        xml += "    <testcase classname=\"" + Escaped(suite) + "\" name=\"" + Escaped(c.name) + "\" time=\"" +
               Seconds(c.seconds) + "\"";
        if (c.failure.empty()) xml += "/>\n";
        else xml += ">\n      <failure message=\"" + Escaped(c.failure) + "\"/>\n    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

bool WriteJunit(const std::string& path, const std::string& suite, const std::vector<JunitCase>& cases,
                std::string& problem) {
    const std::string xml = JunitXml(suite, cases);
    return ReplaceFileContent(path.c_str(), xml.data(), xml.size(), true, &problem);
}
