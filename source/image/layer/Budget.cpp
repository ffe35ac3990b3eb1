/*
 * Charges heap blocks to the innermost DecodeBudget alive on the calling thread, or to none.
 * Budgets form a stack through outer_, so they must end in reverse order, on the thread that made
 * them. Requests are tested before the heap is touched and booked afterwards by real size.
 */
#include "Budget.h"

#include <cstdlib>

#include <malloc.h>

namespace fendrake::image {
namespace {

thread_local DecodeBudget* current = nullptr;

}  // namespace

DecodeBudget::DecodeBudget(std::size_t limit) noexcept : limit_(limit), outer_(current) { current = this; }

DecodeBudget::~DecodeBudget() { current = outer_; }

// The heap's own idea of a block's size, so that what is freed is exactly
// what was counted, without a header of our own in front of the memory.
void* BudgetAlloc(std::size_t size) noexcept {
    DecodeBudget* budget = current;
    if (budget && !budget->Fits(size)) {
        budget->exhausted_ = true;
        return nullptr;
    }
    void* memory = std::malloc(size);
    // Rounding by the heap can carry used_ slightly past the limit; Fits then refuses everything
    // further.
    if (budget && memory) budget->used_ += ::malloc_usable_size(memory);
    return memory;
}

void* BudgetRealloc(void* memory, std::size_t size) noexcept {
    if (!memory) return BudgetAlloc(size);
    DecodeBudget* budget = current;
    if (!budget) return std::realloc(memory, size);
    const std::size_t before = ::malloc_usable_size(memory);
    // Only growth is tested. On refusal the old block stays valid and counted.
    if (size > before && !budget->Fits(size - before)) {
        budget->exhausted_ = true;
        return nullptr;
    }
    void* moved = std::realloc(memory, size);
    if (moved) {
        // A block from before this budget was never counted here: with 100 used, giving back 160
        // stops at 0 instead of wrapping.
        budget->used_ -= before < budget->used_ ? before : budget->used_;
        budget->used_ += ::malloc_usable_size(moved);
    }
    return moved;
}

void BudgetFree(void* memory) noexcept {
    if (!memory) return;
    if (DecodeBudget* budget = current) {
        const std::size_t size = ::malloc_usable_size(memory);
        budget->used_ -= size < budget->used_ ? size : budget->used_;
    }
    std::free(memory);
}

bool BudgetFits(std::uint64_t bytes) noexcept { return !current || current->Fits(bytes); }

bool BudgetExhausted() noexcept { return current && current->Exhausted(); }

}  // namespace fendrake::image
