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

    // Thrown while parsing to stop at a value nested too deep.
    struct TooDeep {
        std::string where;
    };
    // Thrown while parsing to stop at a field that is refused.
    struct Refused {
        std::string where;
        std::string problem;
    };

    // The parser met a container's start: the next value of its parent.
    void Start(bool array) {
        NextValue();
        if (levels_.size() >= maxDepth_) throw TooDeep{Path()};
        levels_.push_back({array, {}, -1, {}, KnownAt(Pattern())});
    }
    void End() { levels_.pop_back(); }
    void Value() { NextValue(); }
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

// Builds the document as the library's own builder does, with the path kept
// and each field checked as the parser meets it. The library's builder with a
// callback is not used: after every object it searches the whole enclosing
// array for a discarded value, which makes an array of n objects take n^2.
class CheckedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    CheckedBuilder(Json& root, PathKeeper& keeper) : dom_(root), keeper_(keeper) {}

    bool null() { return keeper_.Value(), dom_.null(); }
    bool boolean(bool value) { return keeper_.Value(), dom_.boolean(value); }
    bool number_integer(number_integer_t value) { return keeper_.Value(), dom_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return keeper_.Value(), dom_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) {
        return keeper_.Value(), dom_.number_float(value, text);
    }
    bool string(string_t& value) { return keeper_.Value(), dom_.string(value); }
    bool binary(binary_t& value) { return keeper_.Value(), dom_.binary(value); }
    bool start_object(std::size_t count) { return keeper_.Start(false), dom_.start_object(count); }
    bool key(string_t& name) { return keeper_.Key(name), dom_.key(name); }
    bool end_object() { return keeper_.End(), dom_.end_object(); }
    bool start_array(std::size_t count) { return keeper_.Start(true), dom_.start_array(count); }
    bool end_array() { return keeper_.End(), dom_.end_array(); }
    // Throws the library's exception of the error's own type (out_of_range
    // for a number beyond a double), which the template keeps.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return dom_.parse_error(position, token, error);
    }

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    PathKeeper& keeper_;
};

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string WithoutTag(std::string what) {
    if (const auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
    return what;
}

std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

// Where the first byte lies that UTF-8 does not allow where it stands (a
// stray continuation, a lead byte not followed by its continuations, an
// overlong form, a surrogate or a value past U+10FFFF); npos when none does.
std::size_t FirstNotUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        else
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= size) return i;
            const unsigned char next = bytes[i + k];
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return i;
        }
        i += length;
    }
    return std::string::npos;
}

// A text that is not UTF-8, refused with where and what to do about it.
std::string NotUtf8(const std::string& text, std::size_t at) {
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') ++line, lineStart = i + 1;
    // Columns count characters, each of UTF-8's continuation bytes belonging to the one before.
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < at; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(text[at]);
    return "not UTF-8 text: line " + std::to_string(line) + ", column " + std::to_string(column) + " holds byte 0x" +
           kHex[byte >> 4] + kHex[byte & 0xF] +
           ", which UTF-8 does not allow there; save the file as UTF-8 (most editors offer it when saving)";
}

}  // namespace

Json Parse(const std::string& text, const std::string& source, std::size_t maxDepth,
           const std::vector<KnownFields>& known) {
    PathKeeper keeper(maxDepth, known);
    try {
        Json root;
        CheckedBuilder builder(root, keeper);
        Json::sax_parse(text, &builder);
        return root;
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
        // The parser's own words name a byte and not what to do: a file saved
        // in another encoding is told so plainly.
        const std::size_t at = FirstNotUtf8(text);
        if (at != std::string::npos && std::string(e.what()).find("UTF-8") != std::string::npos)
            throw InputError(source + ": " + NotUtf8(text, at));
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
