#include "platform/core/TreeArena.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KF_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KF_ARENA_ASAN 1
#endif
#endif
#if defined(KF_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace kf {
namespace {

// The first block is small, for the many small bodies; each next one twice the last, up to
// RUN_LIMIT. A request of LARGE or more (a huge array) has a block of its own.
constexpr std::size_t FIRST_BLOCK = 4096;
constexpr std::size_t RUN_LIMIT = std::size_t{64} << 20;
constexpr std::size_t LARGE = std::size_t{1} << 20;
// Blocks of HUGE_BLOCK or more are placed on large-page bounds and the system is asked to back
// them with large pages: a few hundred page faults instead of tens of thousands. Past that size the
// C library maps every block afresh anyway; a smaller block comes from room it has had back
// before, already faulted in, which is quicker still when bodies are read one after another.
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t HUGE_BLOCK = std::size_t{32} << 20;
#if defined(KF_ARENA_ASAN)
// Unusable room between the pieces handed out, so a sanitizer build sees an overrun.
constexpr std::size_t GAP = 16;
#else
constexpr std::size_t GAP = 0;
#endif

void* NewBlock(std::size_t bytes) {
    if (bytes < HUGE_BLOCK) return ::operator new(bytes);
    void* block = ::operator new (bytes, std::align_val_t{LARGE_PAGE});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(block, bytes, MADV_HUGEPAGE);  // only advice: fine if refused
#endif
    return block;
}

void FreeBlock(void* block, std::size_t bytes) {
    if (bytes < HUGE_BLOCK)
        ::operator delete(block);
    else
        ::operator delete (block, std::align_val_t{LARGE_PAGE});
}

std::size_t& BlockSize(void* block) {
    return *static_cast<std::size_t*>(block);
}

// Each block starts with its size, for giving it back.
constexpr std::size_t HEADER = 16;

}  // namespace

TreeArena::~TreeArena() {
    for (void* block : blocks) {
        const std::size_t bytes = BlockSize(block);
#if defined(KF_ARENA_ASAN)
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
        FreeBlock(block, bytes);
    }
}

void* TreeArena::Allocate(std::size_t bytes) {
    if (!shared) return Carve(bytes);
    std::lock_guard<std::mutex> held(lock);
    return Carve(bytes);
}

void TreeArena::Deallocate([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(KF_ARENA_ASAN)
    ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
}

void* TreeArena::Carve(std::size_t bytes) {
    if (bytes == 0) bytes = 8;
    if (bytes + GAP > static_cast<std::size_t>(limit - next)) {
        const bool own = bytes >= LARGE;
        Grow(bytes + GAP, own);
        if (own) {
            // A block of its own, kept off the run: the room left in the run's block stays usable.
            void* piece = static_cast<char*>(blocks.back()) + HEADER;
#if defined(KF_ARENA_ASAN)
            ASAN_UNPOISON_MEMORY_REGION(piece, bytes);
#endif
            return piece;
        }
    }
    void* piece = next;
    next += bytes + GAP;
#if defined(KF_ARENA_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(piece, bytes);
#endif
    return piece;
}

void TreeArena::Grow(std::size_t bytes, bool own) {
    std::size_t size;
    if (own) {
        size = HEADER + bytes;
        if (size >= HUGE_BLOCK) size = (size + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    } else {
        grown = grown == 0 ? FIRST_BLOCK : std::min(grown * 2, RUN_LIMIT);
        size = std::max(grown, HEADER + bytes);
    }
    blocks.reserve(blocks.size() + 1);
    void* block = NewBlock(size);
    BlockSize(block) = size;
    blocks.push_back(block);
#if defined(KF_ARENA_ASAN)
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + HEADER, size - HEADER);
#endif
    if (!own) {
        next = static_cast<char*>(block) + HEADER;
        limit = static_cast<char*>(block) + size;
    }
}

}  // namespace kf
