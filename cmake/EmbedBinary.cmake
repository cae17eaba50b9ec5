# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bytes of INPUT into OUTPUT, a C++ header that holds them as the
# constexpr array NAME.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REPEAT "0x..," 16 line)   # sixteen bytes a line
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
string(STRIP "${bytes}" bytes)
file(WRITE "${OUTPUT}"
  "// Generated from ${SOURCE} at build time: do not edit.\n"
  "#pragma once\n#include <cstdint>\n\n"
  "inline constexpr uint8_t ${NAME}[] = {\n    ${bytes}\n};\n")
