/*
 * Turns each canvas call of a frame into one JSON object on its own line, appended to what the
 * caller's string already holds. The text is put together by hand, so keys come out in the order
 * of the appends.
 */
#include "DrawRecords.h"

#include "Numbers.h"

#include <initializer_list>

namespace sim {
namespace {

void AppendNumber(std::string& out, float value) { out += fendrake::fields::ShortestText(value); }

void AppendArray(std::string& out, std::initializer_list<float> values) {
    // The opening bracket serves as the first separator, so 1 and 2 give [1,2].
    const char* separator = "[";
    for (const float value : values) {
        out += separator;
        separator = ",";
        AppendNumber(out, value);
    }
    out += ']';
}

}  // namespace

void AppendDrawRecords(std::string& out, const DrawnFrame& frame) {
    const std::string head = "{\"frame\":" + std::to_string(frame.index) + ",\"op\":";
    for (const CanvasOp& op : *frame.ops) {
        out += head;
        if (op.kind == CanvasOp::Kind::SetColor) {
            out += "\"SetColor\",\"rgba\":";
            AppendArray(out, {op.color.r, op.color.g, op.color.b, op.color.a});
        } else {
            out += "\"DrawLine\",\"from\":";
            AppendArray(out, {op.from.x, op.from.y});
            out += ",\"to\":";
            AppendArray(out, {op.to.x, op.to.y});
            // A call without a width gets no "width" key at all.
            if (op.width) {
                out += ",\"width\":";
                AppendNumber(out, *op.width);
            }
        }
        out += "}\n";
    }
}

}  // namespace sim
