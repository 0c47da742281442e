#pragma once
// What killed writes left in the data folder, cleared when the program starts.

#include "engine/engine.h"

namespace kimbet::assets {

// Removes the stale temporaries (filesystem::sweep_temporaries) of the data folder and of
// each untitled document's pictures, and the picture folders of untitled documents that no
// recovery journal names (an accept killed before its document's journal began leaves one
// that nothing can reach) once nothing in them has changed for a day, by the engine's clock:
// a picture another process is storing for a document whose journal it has not begun yet is
// younger. Every failure leaves the folder in question alone.
void sweep_data(Engine& engine);

}  // namespace kimbet::assets
