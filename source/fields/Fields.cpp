#include "Fields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace fendrake::fields {
namespace {

const Json kMissing = nullptr;

// The path of the value being parsed, kept while the library parses, so that
// an error in the text names its field as the readers do.
class PathKeeper {
public:
    PathKeeper(std::size_t maxDepth, const std::vector<KnownFields>& known) : maxDepth_(maxDepth), known_(known) {}

    // Thrown from the parser's callback to stop at a value nested too deep.
    struct TooDeep {
        std::string where;
    };
    // Thrown from the parser's callback to stop at a field that is refused.
    struct Refused {
        std::string where;
        std::string problem;
    };

    bool Event(int depth, Json::parse_event_t event, const Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            NextValue();
            if (std::size_t(depth) >= maxDepth_) throw TooDeep{Path()};
            levels_.push_back({event == Json::parse_event_t::array_start, {}, -1, {}, KnownAt(Pattern())});
            break;
        case Json::parse_event_t::key: Key(parsed.get<std::string>()); break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end: levels_.pop_back(); break;
        case Json::parse_event_t::value: NextValue(); break;
        }
        return true;
    }

    // Where the value that failed to parse would have gone.
    std::string PathOfNext() {
        NextValue();
        return Path();
    }

private:
    struct Level {
        bool array;
        std::string key;
        long long index;
        std::unordered_set<std::string> keys;  // of an object, so far
        const KnownFields* known;              // the fields it may hold, or null for any
    };

    void Key(const std::string& key) {
        Level& level = levels_.back();
        level.key = key;
        if (!level.keys.insert(key).second)
            throw Refused{Path(), "given twice in one object; the second would silently replace the first"};
        if (level.known != nullptr &&
            std::find(level.known->fields.begin(), level.known->fields.end(), key) == level.known->fields.end()) {
            std::string list;
            for (const std::string& field : level.known->fields) list += (list.empty() ? "" : ", ") + field;
            throw Refused{Path(), "unknown field (known fields: " + list + ")"};
        }
        if (level.keys.size() > kMaxFieldsPerObject)
            throw Refused{Path(),
                          "more than the limit of " + std::to_string(kMaxFieldsPerObject) + " fields in one object"};
    }

    const KnownFields* KnownAt(const std::string& pattern) const {
        for (const KnownFields& entry : known_)
            if (entry.path == pattern) return &entry;
        return nullptr;
    }

    // The path with "[]" for every index, as `known` writes it.
    std::string Pattern() const {
        std::string path;
        for (const Level& level : levels_) {
            if (level.array) {
                path += "[]";
            } else {
                if (!path.empty()) path += '.';
                path += level.key;
            }
        }
        return path;
    }
    void NextValue() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
    }
    std::string Path() const {
        std::string path;
        for (const Level& level : levels_) {
            if (level.array) {
                path += '[' + std::to_string(level.index) + ']';
            } else {
                if (!path.empty()) path += '.';
                path += level.key;
            }
        }
        return path;
    }

    std::size_t maxDepth_;
    const std::vector<KnownFields>& known_;
    std::vector<Level> levels_;
};

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string WithoutTag(std::string what) {
    if (const auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
    return what;
}

std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

}  // namespace

Json Parse(const std::string& text, const std::string& source, std::size_t maxDepth,
           const std::vector<KnownFields>& known) {
    PathKeeper keeper(maxDepth, known);
    try {
        return Json::parse(text, [&](int depth, Json::parse_event_t event, Json& parsed) {
            return keeper.Event(depth, event, parsed);
        });
    } catch (const PathKeeper::Refused& refused) {
        throw InputError(source + ": " + refused.where + ": " + refused.problem);
    } catch (const PathKeeper::TooDeep& deep) {
        throw InputError(source + ": " + deep.where + ": nested more than the limit of " + std::to_string(maxDepth) +
                         " levels deep");
    } catch (const Json::out_of_range& e) {
        // 406: a number the parser read that a double cannot hold, in the place of the next value.
        const std::string what = e.what();
        const auto first = what.find('\''), last = what.rfind('\'');
        if (e.id != 406 || first == std::string::npos || last <= first)
            throw InputError(source + ": " + WithoutTag(what));
        const std::string where = keeper.PathOfNext();
        throw InputError(source + ": " + (where.empty() ? "the top level" : where) + ": " +
                         what.substr(first + 1, last - first - 1) +
                         " is out of the range of a double (magnitudes up to about 1.8e308)");
    } catch (const Json::exception& e) {
        throw InputError(source + ": not valid JSON: " + WithoutTag(e.what()));
    }
}

std::string KindOf(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string (" + value.dump() + ")";
    case Json::value_t::boolean: return std::string("a boolean (") + (value.get<bool>() ? "true" : "false") + ")";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    default: return "a number (" + value.dump() + ")";
    }
}

void FieldReader::Fail(const std::string& problem) const {
    throw InputError(source_ + ": " + Where() + ": " + problem);
}

FieldReader FieldReader::Field(const std::string& name) const {
    const bool has = value_.is_object() && value_.contains(name);
    return FieldReader(source_, has ? value_[name] : kMissing, Join(path_, name));
}

FieldReader FieldReader::Item(std::size_t index) const {
    const bool has = value_.is_array() && index < value_.size();
    return FieldReader(source_, has ? value_[index] : kMissing, path_ + "[" + std::to_string(index) + "]");
}

void FieldReader::RequireObject(std::initializer_list<const char*> known) const {
    if (!value_.is_object()) Fail("expected an object, found " + KindOf(value_));
    for (const auto& item : value_.items()) {
        bool isKnown = false;
        for (const char* name : known) isKnown = isKnown || item.key() == name;
        if (!isKnown) {
            std::string list;
            for (const char* name : known) list += std::string(list.empty() ? "" : ", ") + name;
            Fail(item.key(), "unknown field (known fields: " + list + ")");
        }
    }
}

std::string FieldReader::String() const {
    if (!value_.is_string()) Fail("expected a string, found " + KindOf(value_));
    return value_.get<std::string>();
}

bool FieldReader::Boolean() const {
    if (!value_.is_boolean()) Fail("expected true or false, found " + KindOf(value_));
    return value_.get<bool>();
}

double FieldReader::Number() const {
    if (!value_.is_number()) Fail("expected a number, found " + KindOf(value_));
    const double number = value_.get<double>();
    if (!std::isfinite(number)) Fail("not a finite number");
    return number;
}

long long FieldReader::Whole(long long lowest, long long highest) const {
    const double number = Number();
    if (number != std::floor(number)) Fail("expected a whole number, found " + value_.dump());
    // Compared as written and before any conversion: 2^64 - 1 is not -1.
    if (number < double(lowest) || number > double(highest))
        Fail(value_.dump() + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
    return static_cast<long long>(number);
}

std::vector<double> FieldReader::Numbers(std::size_t count) const {
    if (!value_.is_array() || value_.size() != count)
        Fail("expected an array of " + std::to_string(count) + " numbers, found " +
             (value_.is_array() ? "an array of " + std::to_string(value_.size()) : KindOf(value_)));
    std::vector<double> numbers;
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(Item(i).Number());
    return numbers;
}

std::vector<double> FieldReader::Floats(std::size_t count) const {
    const std::vector<double> numbers = Numbers(count);
    for (std::size_t i = 0; i < count; ++i)
        if (std::fabs(numbers[i]) > std::numeric_limits<float>::max())
            Item(i).Fail(Item(i).Value().dump() + " is too large for a float");
    return numbers;
}

std::size_t FieldReader::ArrayOf(const char* what) const {
    if (!value_.is_array()) Fail(std::string("expected an array of ") + what + ", found " + KindOf(value_));
    return value_.size();
}

}  // namespace fendrake::fields
