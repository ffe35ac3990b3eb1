// What the page is told once: the numbers, colours, rules and words of the
// field, the mask and the zones file that it shows and never restates.

#pragma once

#include "Bindings.h"

namespace fendrake::editor {

val facts();
// What the field shows of itself, in the module's words: each half named for
// its team, each goal end, the halfway line and the axes, with where each
// stands in world units.
val fieldMarks();
// A count of zones in the page's words: "1 zone", "3 zones".
std::string countedZones(double count);

}  // namespace fendrake::editor
