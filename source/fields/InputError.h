#pragma once
// What a program reports when its input cannot be used.

#include <stdexcept>

namespace fendrake {

// Bad input or a file that cannot be read or written; the message is one line
// that names the file and the field at fault.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace fendrake
