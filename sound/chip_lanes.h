// The engine's lanes as a loaded state needs them. The SCC's lane joins the
// engine when the program first writes the SCC, always as the last lane; a
// state brings it along or takes it away.
#pragma once

struct Machine;

void AttachSccLane(Machine& m);
void DetachSccLane(Machine& m);
// The last lane leaves the engine.
void RemoveLastChipLane(Machine& m);
