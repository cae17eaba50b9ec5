// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/imgui_renderer.h"

#include <imgui.h>

#include <cstddef>

bool OpenImGuiRenderer(ImGuiSdlRenderer& r, SDL_Renderer* renderer) {
    r.renderer = renderer;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    r.font = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!r.font) return false;
    SDL_UpdateTexture(r.font, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(r.font, SDL_BLENDMODE_BLEND);
    io.Fonts->SetTexID(r.font);
    return true;
}

void CloseImGuiRenderer(ImGuiSdlRenderer& r) {
    if (r.font) SDL_DestroyTexture(r.font);
    r.font = nullptr;
}

// The window's renderer draws in output pixels, unscaled, as ImGui counts.
void RenderImGui(ImGuiSdlRenderer& r, ImDrawData* data) {
    if (!data || !r.renderer) return;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = cmd.ClipRect.x - data->DisplayPos.x, y0 = cmd.ClipRect.y - data->DisplayPos.y;
            const float x1 = cmd.ClipRect.z - data->DisplayPos.x, y1 = cmd.ClipRect.w - data->DisplayPos.y;
            if (x1 <= x0 || y1 <= y0) continue;
            const SDL_Rect clip{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
            SDL_RenderSetClipRect(r.renderer, &clip);
            const char* first = reinterpret_cast<const char*>(list->VtxBuffer.Data + cmd.VtxOffset);
            SDL_RenderGeometryRaw(r.renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                                  reinterpret_cast<const float*>(first + offsetof(ImDrawVert, pos)), sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(first + offsetof(ImDrawVert, col)), sizeof(ImDrawVert),
                                  reinterpret_cast<const float*>(first + offsetof(ImDrawVert, uv)), sizeof(ImDrawVert),
                                  list->VtxBuffer.Size - int(cmd.VtxOffset), list->IdxBuffer.Data + cmd.IdxOffset,
                                  int(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    SDL_RenderSetClipRect(r.renderer, nullptr);
}
