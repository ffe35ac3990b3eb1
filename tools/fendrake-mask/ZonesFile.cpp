/*
 * Turns a zones file on disk into a ZoneFile: its bytes are read whole, then parsed under the
 * file's name, and a failed read is rethrown as InputError.
 */
#include "ZonesFile.h"

#include "FileRead.h"
#include "Utf8.h"

#include <string>

namespace fendrake::mask_tool {
zones::ZoneFile ReadZones(const std::filesystem::path& file) {
    const std::string name = text::Utf8Of(file);
    std::string content;
    try {
        content = program::ReadRegularFile(file, zones::kZonesFileBytes, program::ReadMode::Whole).bytes;
    } catch (const program::FileReadError& e) {
        throw InputError(zones::ZonesFileUnreadable(name, e.what()));
    }
    return zones::ParseZones(content, name);
}

}  // namespace fendrake::mask_tool
