#pragma once
// The top-down picture of the whole field for a mask file, as the plug-in
// reads the mask, written as a PNG.

#include "FieldView.h"

#include <filesystem>
#include <vector>

namespace fendrake::mask_tool {

// Loads the mask as the plug-in does and draws the field for it, with a
// caption under it: the maps the mask is for (or, under another name than the
// plug-in reads, the mask's file name), the legend and the scale bar. Throws
// InputError naming the file when it is missing or cannot be decoded.
FieldPicture FieldOfMask(const std::filesystem::path& mask);

// The picture as the bytes of a PNG file.
std::vector<unsigned char> EncodePng(const FieldPicture& picture);

}  // namespace fendrake::mask_tool
