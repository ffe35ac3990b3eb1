// A mask picture the player already has: opened from its file's bytes and
// kept as a view beside the document, never part of it, until another is
// opened or it is closed; and traced into zones as `fendrake-mask trace` does.

#pragma once

#include "Outcome.h"
#include "Trace.h"
#include "View.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fendrake::editor {

// Decodes a mask file's bytes with the image layer's decoders and reports on
// it as `fendrake-mask check --json` does on the same file, `name` standing for
// the file. The picture is kept for maskView and maskProbe while no other is
// opened; a file that does not decode leaves the one opened before. Gives the
// report as JSON text and whether the picture was opened.
struct OpenedMask {
    std::string json;
    bool opened = false;
};
Outcome<OpenedMask> OpenMaskFile(const std::vector<std::uint8_t>& data, const std::string& name);
Outcome<const ViewBuffers*> OpenedView(double x0, double y0, double unitsPerPixel, int columns, int rows, int show);
Outcome<Probed> OpenedProbe(double worldX, double worldY);
// Why a mask file of `size` bytes is not opened, or "": the page asks before it reads the file.
std::string maskSizeFault(double size, const std::string& name);
void closeMask();
// The zones file that `fendrake-mask trace` writes for a mask file's bytes,
// byte for byte: the same decoders, the same trace.
Outcome<zones::TracedMask> TraceMaskFile(const std::vector<std::uint8_t>& data, const std::string& name);

}  // namespace fendrake::editor
