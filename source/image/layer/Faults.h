#pragma once
// The faults that tests ask for through the environment (LayerFaults.h).

namespace fendrake::image {

enum class Fault { Alloc, Raster, LockBits };

// Whether the next call of this kind is to fail.
bool FaultRequested(Fault fault) noexcept;

}  // namespace fendrake::image
