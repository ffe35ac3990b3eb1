#include "PixelMemory.h"

#include "Faults.h"
#include "ImageLimits.h"
#include "LayerFaults.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#if !defined(__EMSCRIPTEN__)
#  include <sys/mman.h>
#endif

namespace fendrake::image {
namespace {

// Rasters of at least this size come from their own mapping: the kernel hands
// out zeroed pages, and huge pages cut the number of first-touch faults by
// a factor of 512 compared with what malloc's mapping would get.
constexpr std::size_t kMapThreshold = kRasterMapBytes;
static_assert(kRasterMapBytes >= kHugePage);

#if defined(__EMSCRIPTEN__)

// The editor's module: its memory is one heap that mmap only imitates, and
// unmapping part of a mapping is refused there. Every raster takes the heap.
bool MapZeroedPixels(std::size_t, PixelMemory&) noexcept { return false; }
void Unmap(PixelMemory&) noexcept {}
constexpr bool kMapsRasters = false;

#else

// A mapping is aligned to a huge page so that the kernel can back it with
// huge pages from the first touch on.
bool MapZeroedPixels(std::size_t bytes, PixelMemory& memory) noexcept {
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (length < bytes || length > std::numeric_limits<std::size_t>::max() - kHugePage) return false;
    const std::size_t reserved = length + kHugePage;
    void* region = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t head = aligned - start;
    const std::size_t tail = reserved - head - length;
    if (head) ::munmap(region, head);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
#  ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: failure is harmless
#  endif
    memory.pixels = reinterpret_cast<Gdiplus::ARGB*>(aligned);
    memory.mappedBytes = length;
    return true;
}

void Unmap(PixelMemory& memory) noexcept { ::munmap(memory.pixels, memory.mappedBytes); }
constexpr bool kMapsRasters = true;

#endif

}  // namespace

bool AllocateZeroedPixels(std::size_t bytes, PixelMemory& memory) noexcept {
    if (FaultRequested(Fault::Raster)) return false;
    if (kMapsRasters && bytes >= kMapThreshold) return MapZeroedPixels(bytes, memory);
    memory.pixels = static_cast<Gdiplus::ARGB*>(std::calloc(bytes, 1));
    memory.mappedBytes = 0;
    return memory.pixels != nullptr;
}

void ReleasePixels(PixelMemory& memory) noexcept {
    if (!memory.pixels) return;
    if (memory.mappedBytes)
        Unmap(memory);
    else
        std::free(memory.pixels);
    memory = {};
}

}  // namespace fendrake::image
