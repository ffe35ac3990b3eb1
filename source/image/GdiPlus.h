#pragma once
// The part of GDI+ that the plug-in uses, under GDI+'s own names. On Windows
// this is the platform's GDI+; elsewhere it is our own layer, which decodes
// pictures with stb_image.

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
