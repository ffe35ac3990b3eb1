/*
 * Gives each rule fixed text for files and people: string literals, so a caller may keep the
 * pointer and must not free it.
 */
#include "MaskRules.h"

namespace fendrake {

const char* RuleName(Rule rule) noexcept {
    switch (rule) {
    case Rule::OwnHalf: return "own-half";
    case Rule::OtherHalf: return "other-half";
    case Rule::Both: return "both";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

const char* RuleDescription(Rule rule) noexcept {
    switch (rule) {
    case Rule::OwnHalf: return "a car is demolished in its own half (blue 255)";
    case Rule::OtherHalf: return "a car is demolished in the other side's half (red 255)";
    case Rule::Both: return "a car is demolished in either half (blue and red 255)";
    }
    return "?";
}

}  // namespace fendrake
