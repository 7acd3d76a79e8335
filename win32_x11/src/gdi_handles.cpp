// The table of live GDI handles.
//
// A handle names a slot of the table and the slot's generation at the time
// the object was registered; a slot's generation grows each time its object
// goes, so a stale handle (its object deleted, the slot reused) or a made-up
// value fails the look-up instead of reaching an object. Drawing calls look
// up several handles each and may run on several threads: a look-up takes no
// lock, only acquire loads of the slot; making and ending handles take the
// table's mutex. Slots live in chunks that are never freed.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "gdi_objects.h"

namespace w32x {
namespace {

static_assert(sizeof(void*) == 8, "handles carry a tag, a generation and a slot index");

// tag (16 bits) | slot index + 1 (24 bits) | generation (24 bits): no
// address a program holds has the tag's upper bits, and a neighbouring value
// (handle + 1) has another generation.
constexpr uint64_t kTag = 0x5733;
constexpr int kIndexBits = 24;
constexpr uint64_t kFieldMask = (uint64_t(1) << kIndexBits) - 1;
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint32_t kChunks = (1u << kIndexBits) / kChunkSlots;

struct Slot {
    std::atomic<GdiObject*> object{nullptr};
    std::atomic<uint32_t> generation{1};  // of the live object, or of the next one
};

std::atomic<Slot*> g_chunks[kChunks];
std::mutex g_table_mu;
// Never destroyed: a process may end through exit() with objects alive and
// other threads still drawing.
std::vector<uint32_t>& g_free = *new std::vector<uint32_t>;  // guarded by g_table_mu
uint32_t g_next_index = 0;                                   // guarded by g_table_mu

Slot* slot_at(uint32_t index) {
    Slot* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk ? &chunk[index & (kChunkSlots - 1)] : nullptr;
}

HGDIOBJ handle_of(uint32_t index, uint32_t generation) {
    const uint64_t v = kTag << (2 * kIndexBits) | (uint64_t(index) + 1) << kIndexBits |
                       (uint64_t(generation) & kFieldMask);
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(v));
}

}  // namespace

GdiObject* as_any_object(HGDIOBJ h) {
    const uint64_t v = reinterpret_cast<uintptr_t>(h);
    if (v >> (2 * kIndexBits) != kTag || (v >> kIndexBits & kFieldMask) == 0) return nullptr;
    const uint32_t index = uint32_t(v >> kIndexBits & kFieldMask) - 1;
    const uint32_t generation = uint32_t(v & kFieldMask);
    Slot* s = slot_at(index);
    if (!s || s->generation.load(std::memory_order_acquire) != generation) return nullptr;
    GdiObject* o = s->object.load(std::memory_order_acquire);
    // The slot may have been emptied and filled again since the first load.
    if (!o || s->generation.load(std::memory_order_acquire) != generation) return nullptr;
    return o;
}

HGDIOBJ register_object(GdiObject* obj) {
    std::lock_guard lock(g_table_mu);
    uint32_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        if (g_next_index == kChunks * kChunkSlots) return nullptr;
        index = g_next_index++;
        std::atomic<Slot*>& chunk = g_chunks[index >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed))
            chunk.store(new Slot[kChunkSlots], std::memory_order_release);
    }
    Slot* s = slot_at(index);
    obj->slot = index;
    obj->handle = handle_of(index, s->generation.load(std::memory_order_relaxed));
    obj->registered = true;
    s->object.store(obj, std::memory_order_release);
    return obj->handle;
}

void unregister_object(GdiObject* obj) {
    std::lock_guard lock(g_table_mu);
    if (!obj->registered) return;
    obj->registered = false;
    Slot* s = slot_at(obj->slot);
    // The generation first: a look-up that still finds the object checks it
    // again afterwards.
    const uint32_t next =
        uint32_t((s->generation.load(std::memory_order_relaxed) + 1) & kFieldMask);
    s->generation.store(next == 0 ? 1 : next, std::memory_order_release);
    s->object.store(nullptr, std::memory_order_release);
    g_free.push_back(obj->slot);
}

}  // namespace w32x
