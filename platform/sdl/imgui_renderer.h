// SPDX-License-Identifier: GPL-3.0-or-later
// Dear ImGui's panels drawn through the window's SDL renderer: its font as
// a texture, its triangles through SDL_RenderGeometryRaw, each command list
// clipped to its rectangle. (Debian's Dear ImGui ships the SDL event side,
// not this one.)
#pragma once
#include <SDL.h>

struct ImDrawData;

struct ImGuiSdlRenderer {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* font = nullptr;
};

// After ImGui's context exists and its fonts are added: false when the
// font texture cannot be made.
bool OpenImGuiRenderer(ImGuiSdlRenderer& r, SDL_Renderer* renderer);
void CloseImGuiRenderer(ImGuiSdlRenderer& r);
// Draws the frame's panels over what the renderer holds (not presented).
void RenderImGui(ImGuiSdlRenderer& r, ImDrawData* data);
