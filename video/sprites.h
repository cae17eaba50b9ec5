// SPDX-License-Identifier: GPL-3.0-or-later
// The 32 hardware sprites: per-line selection and drawing over the picture,
// and the collision flag of S#0.
#pragma once
#include <cstdint>

struct Machine;

constexpr int SpriteLineOrigin = 32;    // SpriteLine index of screen column 0
constexpr int SpriteLineSize = 320;     // columns -32 to 287
constexpr int SpriteLineEnd = 288;      // one past the last index worth copying
constexpr int MaxSprites = 32;

// One sprite chosen for the line being drawn.
struct SpriteRecord {
    uint16_t position;   // SpriteLine index of the sprite's first column
    uint16_t pattern;    // offset from SprGen of the shape row
    uint8_t colour;      // 0-15
    bool orFlag;         // OR into SpriteLine instead of storing
};

// The VRAM the collision check reads: 32 attribute entries, 32 x 16 line
// colours below them in sprite mode 2, and 256 shapes of 8 bytes (the 16 x 16
// ones reach 16 bytes further into the last of them).
constexpr uint32_t SpriteAttributeBytes = 128;
constexpr uint32_t SpriteColourBytes = 512;
constexpr uint32_t SpriteShapeBytes = 2048;

struct SpriteState {
    int16_t SpriteTop[MaxSprites] = {};
    int SpriteCount = 0;
    int SpriteHeight = 8;
    int SpriteLimit = MaxSprites;
    uint8_t SpriteLine[SpriteLineSize] = {};
    SpriteRecord selected[MaxSprites] = {};
    int selectedCount = 0;
    // The sprites, in number order, that lines are selected from: all of
    // them, or those covering some line of the band being drawn.
    uint8_t Covering[MaxSprites] = {};
    int CoveringCount = 0;
    // The collision found at the VDP change count CollisionChange: it holds
    // until VRAM or a register is written.
    bool CollisionKnown = false;
    bool Collided = false;
    uint32_t CollisionChange = 0;
    // What that check read: the attribute table, the shapes, the line colours
    // of sprite mode 2 and the registers that shape the sprites. While they
    // are the same, so is the collision, whatever else VRAM writes changed.
    // A copy kept to save work: CollisionKnown false makes it taken anew.
    bool CollisionTablesKept = false;
    uint32_t CollisionSprTab = 0, CollisionSprGen = 0;
    int CollisionScreenMode = 0;
    uint8_t CollisionR1 = 0, CollisionR8 = 0;
    uint8_t CollisionTables[SpriteAttributeBytes + SpriteColourBytes + SpriteShapeBytes] = {};
};

// SCREEN 8 draws sprites with these fixed GGGRRRBB pixel values.
inline constexpr uint8_t Screen8SpriteColours[16] = {
    0x00, 0x02, 0x10, 0x12, 0x80, 0x82, 0x90, 0x92,
    0x49, 0x4B, 0x59, 0x5B, 0xC9, 0xCB, 0xD9, 0xDB,
};

// The same sixteen as the chip shows them in GRAPHIC 7 (its data book's
// table of green, red and blue levels 0-7), for lines shown in true colour:
// sprites over the YJK screens.
struct SpriteLevels {
    uint8_t g, r, b;
};
inline constexpr SpriteLevels Graphic7SpriteLevels[16] = {
    {0, 0, 0}, {0, 0, 2}, {0, 3, 0}, {0, 3, 2}, {3, 0, 0}, {3, 0, 2}, {3, 3, 0}, {3, 3, 2},
    {4, 7, 2}, {0, 0, 7}, {0, 7, 0}, {0, 7, 7}, {7, 0, 0}, {7, 0, 7}, {7, 7, 0}, {7, 7, 7},
};

void PrepareSprites(Machine& m);
// After PrepareSprites: only sprites covering some line of y1-y2 are visited.
void KeepSpritesCovering(Machine& m, int y1, int y2);
// Fills SpriteLine for display line y; returns one past the last index to copy.
int RenderSpriteLine(Machine& m, int y);
// Draws the sprites of display lines y1-y2 into FrameBuffer, choosing the
// variant (standard, 640 wide, SCREEN 8) from the screen mode and buffer.
void DrawSprites(Machine& m, int y1, int y2);
// S#0 bit 5 (C): whether two sprites' shapes overlap anywhere.
void CheckSpriteCollision(Machine& m);
// S#0 bit 6 (5S) and bits 4-0 for display lines y1-y2, as the chip looks at
// the sprites of each line in number order up to the end of the list: the
// first line with a 5th (sprite mode 1) or 9th (sprite mode 2) sprite sets 5S
// and leaves that sprite's number; otherwise the number is where the look
// ended (the end of the list, or 31). Both stay until S#0 is read. The
// -sprite option changes only what is drawn, never this.
constexpr int MaxSpriteLine = 211;
void CheckSpriteOverflow(Machine& m, int y1, int y2);
