// GlobalAlloc and its companions, for what the clipboard hands over: a
// handle is a block with its size in front; locking returns the bytes
// after it (GMEM_FIXED is treated as movable: callers must lock).
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kBlockMagic = 0x474D454D;  // "GMEM"

struct Block {
    uint32_t magic;
    SIZE_T size;
};

Block* block_of(HGLOBAL h) {
    auto* b = static_cast<Block*>(h);
    return b && b->magic == kBlockMagic ? b : nullptr;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->magic = kBlockMagic;
    b->size = bytes;
    if (flags & GMEM_ZEROINIT) std::memset(b + 1, 0, bytes);
    return b;
}

LPVOID WINAPI GlobalLock(HGLOBAL h) {
    Block* b = block_of(h);
    return b ? static_cast<LPVOID>(b + 1) : nullptr;
}

// No lock count is kept: a block is never still locked afterwards.
BOOL WINAPI GlobalUnlock(HGLOBAL h) {
    SetLastError(block_of(h) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
    return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL h) {
    Block* b = block_of(h);
    return b ? b->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) {
    Block* b = block_of(h);
    if (!b) return h;  // Win32 returns the handle on failure
    b->magic = 0;
    std::free(b);
    return nullptr;
}

}  // extern "C"
