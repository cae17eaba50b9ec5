// The PC side of the picture: video mode, frame buffer geometry, presentation.
#pragma once

struct Machine;

// Sets the frame buffer geometry for the new ScreenMode.
void InitScreenMode(Machine& m);
