# SPDX-License-Identifier: GPL-3.0-or-later
foreach(pair IN LISTS PAIRS)
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 target)
  list(GET parts 1 source)
  if(NOT EXISTS "${DEST}/${target}" AND EXISTS "${CBIOS_DIR}/${source}")
    file(COPY_FILE "${CBIOS_DIR}/${source}" "${DEST}/${target}")
  endif()
endforeach()
