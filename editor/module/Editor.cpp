/*
 * Holds the module's single state, made on first use, and rereads a zones text only when it or its
 * name changes.
 */
#include "Editor.h"

namespace fendrake::editor {

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

const zones::ZoneFile& ZonesOf(const std::string& text, const std::string& name) {
    Editor& editor = TheEditor();
    // The text and name are stored only after ParseZones returns, so a text that throws leaves the
    // earlier three matching.
    if (text != editor.lastText || name != editor.lastName || editor.last.width == 0) {
        editor.last = zones::ParseZones(text, name);
        editor.lastText = text;
        editor.lastName = name;
    }
    return editor.last;
}

}  // namespace fendrake::editor
