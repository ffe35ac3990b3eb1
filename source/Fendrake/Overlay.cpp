// The debug overlay: the working mask drawn over the field.

#include "Fendrake.h"

void Fendrake::DrawOverlay(CanvasWrapper /*canvas*/) {}
