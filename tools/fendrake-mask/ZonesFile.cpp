#include "ZonesFile.h"

#include "FileRead.h"
#include "Utf8.h"

#include <string>

namespace fendrake::mask_tool {
namespace {

// Far more than any zones file a person writes.
constexpr std::uintmax_t kZonesFileBytes = std::uintmax_t{16} << 20;

}  // namespace

zones::ZoneFile ReadZones(const std::filesystem::path& file) {
    const std::string name = text::Utf8Of(file);
    std::string content;
    try {
        content = program::ReadRegularFile(file, kZonesFileBytes, program::ReadMode::Whole).bytes;
    } catch (const program::FileReadError& e) {
        throw InputError("cannot read zones file " + name + ": " + e.what());
    }
    return zones::ParseZones(content, name);
}

}  // namespace fendrake::mask_tool
