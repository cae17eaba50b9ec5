# SPDX-License-Identifier: GPL-3.0-or-later
# Tavo's own Z80 programs that run inside the emulated MSX, built into
# tavo_core: each is assembled with pasmo and kept as a constexpr array in a
# generated header, roms/NAME_image.h under EMBEDDED_PROGRAMS_DIR.
# tape_boot: the cartridge that starts a binary tape on C-BIOS.
find_program(PASMO pasmo REQUIRED)
set(EMBEDDED_PROGRAMS_DIR ${CMAKE_BINARY_DIR}/embedded)
set(EMBEDDED_PROGRAM_HEADERS)

# embed_program(NAME ARRAY): roms/NAME.asm as the array ARRAY.
function(embed_program name array)
  set(source ${CMAKE_SOURCE_DIR}/roms/${name}.asm)
  set(binary ${EMBEDDED_PROGRAMS_DIR}/roms/${name}.bin)
  set(header ${EMBEDDED_PROGRAMS_DIR}/roms/${name}_image.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${EMBEDDED_PROGRAMS_DIR}/roms
    COMMAND ${PASMO} --bin ${source} ${binary}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${header} -DNAME=${array} -DSOURCE=roms/${name}.asm
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedBinary.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/EmbedBinary.cmake
    VERBATIM)
  set(EMBEDDED_PROGRAM_HEADERS ${EMBEDDED_PROGRAM_HEADERS} ${header} PARENT_SCOPE)
endfunction()

embed_program(tape_boot TapeBootImage)
