#include "DrawRecords.h"

#include <charconv>
#include <cmath>

namespace sim {
namespace {

void AppendNumber(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace

void AppendDrawRecords(std::string& out, const DrawnFrame& frame) {
    const std::string head = "{\"frame\":" + std::to_string(frame.index) + ",\"op\":";
    for (const CanvasOp& op : *frame.ops) {
        out += head;
        if (op.kind == CanvasOp::Kind::SetColor) {
            out += "\"SetColor\",\"rgba\":[";
            AppendNumber(out, op.color.r);
            out += ',';
            AppendNumber(out, op.color.g);
            out += ',';
            AppendNumber(out, op.color.b);
            out += ',';
            AppendNumber(out, op.color.a);
            out += "]}\n";
        } else {
            out += "\"DrawLine\",\"from\":[";
            AppendNumber(out, op.from.x);
            out += ',';
            AppendNumber(out, op.from.y);
            out += "],\"to\":[";
            AppendNumber(out, op.to.x);
            out += ',';
            AppendNumber(out, op.to.y);
            out += ']';
            if (op.width) {
                out += ",\"width\":";
                AppendNumber(out, *op.width);
            }
            out += "}\n";
        }
    }
}

}  // namespace sim
