// Sprites: not drawn yet.
#include "machine/machine.h"
#include "video/sprites.h"

void PrepareSprites(Machine&) {}
int RenderSpriteLine(Machine&, int) { return SpriteLineOrigin; }
void DrawSprites(Machine&, int, int) {}
void CheckSpriteCollision(Machine&) {}
