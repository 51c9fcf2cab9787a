/*
 * Hands out fixed-size slots carved from large aligned blocks and takes them back for reuse.
 * allocate() records each new block in a process-wide directory, so release_component() can find
 * the owning pool from a bare pointer; a pointer whose block is not listed goes to operator
 * delete. Each pool guards its own state with one mutex, and the directory has another.
 */
#include "engine/detail/pool.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CHEETAH_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CHEETAH_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CHEETAH_POISON(p, n) ((void)(p), (void)(n))
#define CHEETAH_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng::detail {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Freed slots wait this long (in later frees) before reuse, so a stale pointer meets poison.
constexpr std::size_t kQuarantine = 4096;
#else
constexpr std::size_t kQuarantine = 0;
#endif

// Which pool owns each block, by the block's address.
struct Directory {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, ComponentPool*> owners;
};
Directory& directory() {
    static Directory* d = new Directory();  // outlives every component, as the pools do
    return *d;
}

// The mask works only if kBlockBytes is a power of two and blocks are aligned to it, as
// aligned_alloc ensures.
std::uintptr_t block_of(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) & ~(ComponentPool::kBlockBytes - 1);
}

}  // namespace

// Rounds size up to a multiple of align so consecutive slots stay aligned: size 20 with align 8
// gives 27 / 8 * 8 = 24.
ComponentPool::ComponentPool(std::size_t size, std::size_t align)
    : stride_((size + align - 1) / align * align) {}

void* ComponentPool::allocate() {
    std::lock_guard lock(mutex_);
    void* slot = nullptr;
    // Reuse is oldest first: a quarantine of 4096 needs 4097 waiting slots, while 0 needs just
    // one.
    if (free_.size() > kQuarantine) {
        slot = free_.front();
        free_.pop_front();
    } else {
        if (next_ == nullptr || next_ + stride_ > end_) {
            auto* block = static_cast<char*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
            if (!block) throw std::bad_alloc();
            {
                auto& d = directory();
                std::lock_guard dl(d.mutex);
                d.owners[reinterpret_cast<std::uintptr_t>(block)] = this;
            }
            CHEETAH_POISON(block, kBlockBytes);
            blocks_.push_back(block);
            next_ = block;
            end_ = block + kBlockBytes;
        }
        slot = next_;
        next_ += stride_;
    }
    CHEETAH_UNPOISON(slot, stride_);
    ++live_;
    return slot;
}

void ComponentPool::release(void* slot) noexcept {
    std::lock_guard lock(mutex_);
    CHEETAH_POISON(slot, stride_);
    free_.push_back(slot);
    --live_;
}

std::size_t ComponentPool::live() const {
    std::lock_guard lock(mutex_);
    return live_;
}

void release_component(void* p) noexcept {
    if (!p) return;
    ComponentPool* pool = nullptr;
    {
        auto& d = directory();
        // This lock must end before release() takes the pool mutex: allocate() takes them in the
        // opposite order, so holding both could deadlock.
        std::lock_guard lock(d.mutex);
        if (auto it = d.owners.find(block_of(p)); it != d.owners.end()) pool = it->second;
    }
    if (pool)
        pool->release(p);
    else
        ::operator delete(p);
}

}  // namespace eng::detail
