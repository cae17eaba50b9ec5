// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the files of the VDP model; not for other subsystems.
#pragma once
#include "video/vdp.h"

// Clears one VdpIrqFlags bit; the request ends when no flag remains.
void ClearVdpIrqFlag(Vdp& v, int flag);
// AccessPage from R#14: none when the page is beyond VramPages.
void SelectAccessPage(Vdp& v);
