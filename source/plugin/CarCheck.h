#pragma once
// The per-tick test of every car against the working mask.

#include "MaskRaster.h"
#include "Settings.h"
#include "Wrappers.h"

namespace fendrake {

// Demolishes every car of the server's match that stands on a zone forbidden
// to its team and half, logging its player's name first.
void CheckCars(ServerWrapper server, const MaskRaster& mask, const Settings& settings);

}  // namespace fendrake
