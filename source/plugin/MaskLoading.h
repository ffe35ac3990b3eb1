#pragma once
// Finding and loading the mask picture for the current map.

#include "MaskRaster.h"
#include "Wrappers.h"

namespace fendrake {

// Replaces or clears the working mask for the map of the local match; the
// caller has found the match's local server. Logs what it finds.
void LoadMask(GameWrapper& game, MaskRaster& mask);

}  // namespace fendrake
