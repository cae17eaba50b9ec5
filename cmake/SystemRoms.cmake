# SPDX-License-Identifier: GPL-3.0-or-later
# The default machine runs on the free C-BIOS ROMs. They are placed beside the
# programs under the system ROM names, unless a file of that name is already
# there: a user's own ROMs always win.
set(CBIOS_DIR "/usr/share/cbios" CACHE PATH "Where the C-BIOS ROM images are installed")
set(SYSTEM_ROM_PAIRS
  "msx.rom:cbios_main_msx1.rom"
  "msx2.rom:cbios_main_msx2.rom"
  "msx2ext.rom:cbios_sub.rom"
  "msx2p.rom:cbios_main_msx2+.rom"
  "msx2pext.rom:cbios_sub.rom"
  "disk.rom:cbios_disk.rom"
  "fmpac.rom:cbios_music.rom")
add_custom_target(system_roms ALL
  COMMAND ${CMAKE_COMMAND} -DCBIOS_DIR=${CBIOS_DIR} -DDEST=$<TARGET_FILE_DIR:tavo>
          "-DPAIRS=${SYSTEM_ROM_PAIRS}" -P ${CMAKE_SOURCE_DIR}/cmake/PlaceRoms.cmake
  VERBATIM)
