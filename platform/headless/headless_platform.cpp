// The headless host back-end: no window, no audio device, deterministic.
#include "platform/platform.h"
