#pragma once
// Where the arrays of a tree read from text keep their items: one growing run of large blocks,
// handed out in order and given back all at once when the last array made from it ends.
//
// A tree nested deep has millions of arrays of one item; made one by one on the heap, their
// allocation, freeing and page faults cost more than reading the text. Here an array costs a
// pointer bump, and the blocks are large enough for the system to back them with large pages.
//
// Every array made from an arena holds a share of it, so a part moved out of a tree stays whole
// after the rest of the tree is gone (it keeps the whole arena until it ends). A copy never
// shares: it is made on the heap.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace kf {

class TreeArena {
  public:
    TreeArena() = default;
    TreeArena(const TreeArena&) = delete;
    TreeArena& operator=(const TreeArena&) = delete;
    ~TreeArena();

    // Room for `bytes` (a multiple of 8), aligned for any value of a tree.
    void* Allocate(std::size_t bytes);
    // Nothing is given back before the arena ends; a sanitizer build marks the room unusable.
    static void Deallocate(void* block, std::size_t bytes) noexcept;
    // While a tree is read it is the reading thread's alone: room is handed out and shares are
    // counted without a lock. Once the tree is handed on, its parts may be grown and let go on
    // more than one thread: from then on the arena takes a lock for room and counts atomically.
    void Share() noexcept { shared = true; }

    // Shares, counted. The arena ends when the last is let go.
    void Hold() noexcept {
        if (shared)
            holders.fetch_add(1, std::memory_order_relaxed);
        else
            holders.store(holders.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void Let() noexcept {
        std::size_t left;
        if (shared) {
            left = holders.fetch_sub(1, std::memory_order_acq_rel) - 1;
        } else {
            left = holders.load(std::memory_order_relaxed) - 1;
            holders.store(left, std::memory_order_relaxed);
        }
        if (left == 0) delete this;
    }

  private:
    void* Carve(std::size_t bytes);
    // A new block with room for `bytes`: the run's next one, or else one of its own.
    void Grow(std::size_t bytes, bool own);

    std::atomic<std::size_t> holders{0};
    bool shared = false;
    std::mutex lock;
    std::vector<void*> blocks;  // every block, given back when the arena ends
    char* next = nullptr;       // free room in the newest block
    char* limit = nullptr;
    std::size_t grown = 0;  // size of the newest run block
};

// The allocator of a tree's arrays: on the heap, or in an arena it holds a share of.
template <class T>
class TreeAllocator {
  public:
    using value_type = T;
    // A moved or swapped array keeps its items where they are; a copy is made on the heap.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    TreeAllocator() noexcept = default;
    explicit TreeAllocator(TreeArena* a) noexcept : arena(a) {
        if (arena) arena->Hold();
    }
    TreeAllocator(const TreeAllocator& other) noexcept : TreeAllocator(other.arena) {}
    template <class U>
    TreeAllocator(const TreeAllocator<U>& other) noexcept : TreeAllocator(other.Arena()) {}
    TreeAllocator& operator=(const TreeAllocator& other) noexcept {
        if (other.arena) other.arena->Hold();
        if (arena) arena->Let();
        arena = other.arena;
        return *this;
    }
    ~TreeAllocator() {
        if (arena) arena->Let();
    }

    T* allocate(std::size_t n) {
        if (!arena) return std::allocator<T>().allocate(n);
        static_assert(alignof(T) <= alignof(std::max_align_t) && sizeof(T) % 8 == 0);
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(arena->Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!arena)
            std::allocator<T>().deallocate(p, n);
        else
            TreeArena::Deallocate(p, n * sizeof(T));
    }
    TreeAllocator select_on_container_copy_construction() const noexcept { return {}; }

    TreeArena* Arena() const noexcept { return arena; }
    friend bool operator==(const TreeAllocator& a, const TreeAllocator& b) noexcept {
        return a.arena == b.arena;
    }

  private:
    TreeArena* arena = nullptr;
};

}  // namespace kf
