#pragma once
// Fields of JSON input, read with one wording of errors: each names the input
// and the field's full path ("cars[0].path[1].at[2]"), then what is wrong.
// Pure: text in, values out; no files.

#include "InputError.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace fendrake::fields {

// Objects keep the order of their fields, so that errors go through them as
// the file lists them.
using Json = nlohmann::ordered_json;

// Parses JSON text; `source` names the input in errors. Throws InputError for
// text that is not JSON, for values nested more than `maxDepth` deep and for a
// number too large for a double, naming where.
//
// An object's field given twice is refused as the parser meets it (the library
// would keep the last silently), and so is an object of more than
// kMaxFieldsPerObject fields; each object at a path of `known` may hold only
// the fields listed there, and an unknown one is refused as it is met, so that
// refusing a file takes no longer than reading it. Paths in `known` are
// written with "[]" for any item: {"cars[]", {"player", "team", "path"}}.
inline constexpr std::size_t kMaxFieldsPerObject = 256;
struct KnownFields {
    std::string path;
    std::vector<std::string> fields;
};
Json Parse(const std::string& text, const std::string& source, std::size_t maxDepth,
           const std::vector<KnownFields>& known = {});

// What a value is, as errors say it: "a string (\"ten\")", "an array", ...
std::string KindOf(const Json& value);

// A value of the input and its path; reads the fields of an object, the items
// of an array and plain values, and throws InputError for anything else.
class FieldReader {
public:
    FieldReader(const std::string& source, const Json& value, std::string path = "")
        : source_(source), value_(value), path_(std::move(path)) {}

    const std::string& Source() const noexcept { return source_; }
    const Json& Value() const noexcept { return value_; }
    // "the top level" for the whole input.
    std::string Where() const { return path_.empty() ? "the top level" : path_; }

    [[noreturn]] void Fail(const std::string& problem) const;
    // A fault of the field `name` of this object.
    [[noreturn]] void Fail(const std::string& name, const std::string& problem) const { Field(name).Fail(problem); }

    // The field `name` of this object, or item `index` of this array; the value
    // is null when the field is missing.
    FieldReader Field(const std::string& name) const;
    FieldReader Item(std::size_t index) const;

    // Checks that this is an object with no fields but these: a misspelt field
    // would otherwise be left out silently and take its default.
    void RequireObject(std::initializer_list<const char*> known) const;
    bool Has(const char* name) const { return value_.is_object() && value_.contains(name); }

    std::string String() const;
    bool Boolean() const;
    // A finite number.
    double Number() const;
    // A number with no fraction, from `lowest` to `highest`.
    long long Whole(long long lowest, long long highest) const;
    // An array of `count` finite numbers.
    std::vector<double> Numbers(std::size_t count) const;
    // The same, each fitting a float.
    std::vector<double> Floats(std::size_t count) const;
    // Checks that this is an array, and returns its items' count; `what` says
    // what its items are ("cars", "points").
    std::size_t ArrayOf(const char* what) const;

private:
    std::string source_;
    const Json& value_;
    std::string path_;
};

}  // namespace fendrake::fields
