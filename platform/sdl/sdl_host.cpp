#include "platform/sdl/sdl_host.h"

#include <cstdio>

namespace {

void PresentFrame(void* context, const uint8_t* pixels, int width, int height, int pitch,
                  const PaletteEntry palette[256], Geometry) {
    SdlDisplayPresent(static_cast<SdlHost*>(context)->display, pixels, width, height, pitch, palette);
}

bool DisplayCanShow(void* context, int width, int height) {
    return SdlDisplayCanShow(static_cast<SdlHost*>(context)->display, width, height);
}

}  // namespace

bool CreateSdlPlatform(Platform& platform, SdlHost& host) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Cannot start SDL video: %s\n", SDL_GetError());
        return false;
    }
    if (!SdlDisplayOpen(host.display, "Tavo")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    platform.context = &host;
    platform.PresentFrame = PresentFrame;
    platform.DisplayCanShow = DisplayCanShow;
    return true;
}

void DestroySdlPlatform(SdlHost& host) {
    SdlDisplayClose(host.display);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
