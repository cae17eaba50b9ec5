// The SDL2 host back-end (window, audio, keyboard, controllers).
#include "platform/platform.h"
