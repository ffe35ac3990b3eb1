#include "ZonesFile.h"

#include "InputError.h"

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fendrake::mask_tool {

zones::ZoneFile ReadZones(const std::filesystem::path& file) {
    const std::u8string shown = file.u8string();
    const std::string name(shown.begin(), shown.end());
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw InputError(name + ": " + (std::filesystem::exists(file, error) ? "not a file" : "no such file"));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw InputError(name + ": cannot be read");
    return zones::ParseZones(text.str(), name);
}

}  // namespace fendrake::mask_tool
