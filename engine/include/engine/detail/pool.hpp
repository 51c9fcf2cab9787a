#pragma once
// Components come from pools, one per component type: large blocks whose slots never move, so a
// component keeps its address for its whole life (pointers held within a frame stay valid) and
// components of one type made one after another lie side by side, as a scene's builder makes
// them. The frame loop walking a scene's behaviours then reads memory mostly in order instead of
// hopping about the heap.
//
// A freed slot is handed out again, oldest first. Under AddressSanitizer freed slots are poisoned
// and kept back for a while before reuse, so a use after free is still reported.
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace eng::detail {

class ComponentPool {
  public:
    ComponentPool(std::size_t size, std::size_t align);
    ComponentPool(const ComponentPool&) = delete;
    ComponentPool& operator=(const ComponentPool&) = delete;

    void* allocate();
    void release(void* slot) noexcept;
    std::size_t stride() const { return stride_; }
    std::size_t live() const;

    // Blocks are this large and aligned to it, so the block of any address is found by masking.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
    // Types larger than this come from the heap.
    static constexpr std::size_t kMaxSlotBytes = kBlockBytes / 16;

  private:
    mutable std::mutex mutex_;
    std::size_t stride_;
    std::vector<char*> blocks_;
    char* next_ = nullptr;  // the unused rest of the newest block
    char* end_ = nullptr;
    std::deque<void*> free_;
    std::size_t live_ = 0;
};

// The pool of T's components: made on first use and kept for the whole process, so that
// components outliving every engine (held by a static, say) can still give their slot back.
template <class T>
ComponentPool& pool_of() {
    static ComponentPool* pool = new ComponentPool(sizeof(T), alignof(T));
    return *pool;
}

template <class T>
constexpr bool pooled() {
    return sizeof(T) <= ComponentPool::kMaxSlotBytes && alignof(T) <= alignof(std::max_align_t);
}

// Gives a component's memory back: to its pool when it came from one, else to the heap.
void release_component(void* p) noexcept;

}  // namespace eng::detail
