#pragma once
// The part of GDI+ that the plug-in, the mask tool and the stand-in use, under
// GDI+'s own names: decode a picture, make a raster, and read and write their
// pixels through LockBits and GetPixel (the stretch onto the raster is the
// core's). On Windows this is the platform's GDI+; elsewhere it is our own
// layer (GdiPlusLayer.h), which decodes what GDI+ reads to the pixels GDI+
// gives: BMP by our own decoder, PNG by libpng, GIF by giflib, JPEG by
// libjpeg-turbo.

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <objidl.h>
#  include <gdiplus.h>
#else
#  include "GdiPlusLayer.h"
#endif
