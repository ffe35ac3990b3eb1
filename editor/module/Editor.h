// The one owner of everything the module keeps between calls: the document,
// the last zones text read, the view's buffers and the opened mask picture.

#pragma once

#include "DecodeInMemory.h"
#include "Document.h"
#include "Simplify.h"
#include "View.h"
#include "Zones.h"

#include <string>

namespace fendrake::editor {

struct Editor {
    Document document;
    ViewBuffers view;
    // The picture opened last, as decoded: a view of it, not part of the document.
    image::DecodedPicture mask;
    // The zones of the text read last: the page asks for the same text's view many times.
    std::string lastText, lastName;
    zones::ZoneFile last;
    // The last zone simplified and what it became, keyed by its text, the
    // picture size and the tolerance: the page asks what a Simplify changes
    // and then makes it, and a large zone's trace takes seconds.
    std::string simplifiedKey;
    zones::SimplifiedZone simplified;
};

Editor& TheEditor();

// The zones of a zones file's text, read once for as long as the page asks about the same text.
const zones::ZoneFile& ZonesOf(const std::string& text, const std::string& name);

}  // namespace fendrake::editor
