#include "MaskRules.h"

namespace fendrake {

const char* RuleName(Rule rule) noexcept {
    switch (rule) {
    case Rule::OwnHalf: return "own-half";
    case Rule::OtherHalf: return "other-half";
    case Rule::Both: return "both";
    }
    return "?";
}

}  // namespace fendrake
