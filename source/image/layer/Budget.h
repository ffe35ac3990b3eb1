#pragma once
// The memory a decode may take, counted as it is taken.
//
// While a DecodeBudget is alive on a thread, every allocation that the
// decoders make through BudgetAlloc (the picture, their tables and rows, and
// everything libpng allocates) is counted by its real size, and
// an allocation that would take the total past the limit fails. libjpeg and
// giflib allocate on their own: their decoders estimate what those libraries
// take and refuse a picture before it starts (Decoders.h).

#include <cstddef>
#include <cstdint>

namespace fendrake::image {

class DecodeBudget {
public:
    explicit DecodeBudget(std::size_t limit) noexcept;
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Whether `bytes` more would stay within the limit.
    bool Fits(std::uint64_t bytes) const noexcept { return used_ <= limit_ && bytes <= limit_ - used_; }
    // Whether an allocation was refused for want of room.
    bool Exhausted() const noexcept { return exhausted_; }

private:
    friend void* BudgetAlloc(std::size_t size) noexcept;
    friend void* BudgetRealloc(void* memory, std::size_t size) noexcept;
    friend void BudgetFree(void* memory) noexcept;

    std::size_t limit_;
    std::size_t used_ = 0;
    bool exhausted_ = false;
    DecodeBudget* outer_;
};

// The C heap's calls, counted against this thread's budget when there is one.
// Memory from them is released by std::free as well as by BudgetFree.
void* BudgetAlloc(std::size_t size) noexcept;
void* BudgetRealloc(void* memory, std::size_t size) noexcept;
void BudgetFree(void* memory) noexcept;
// Whether `bytes` more fit this thread's budget; true without one.
bool BudgetFits(std::uint64_t bytes) noexcept;
// Whether this thread's budget refused an allocation.
bool BudgetExhausted() noexcept;

}  // namespace fendrake::image
