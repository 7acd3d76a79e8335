// A heap-allocation counter for tests of the per-frame path. Include it in
// exactly one translation unit of a test program: it replaces the process's
// allocation functions.
//
// Without a sanitizer the C allocation functions are replaced (forwarding
// to glibc's __libc_ entry points), which also counts operator new, since
// libstdc++'s operator new calls malloc, and the C allocations of pixman and
// XCB. Under AddressSanitizer or ThreadSanitizer, which own malloc, only
// operator new is counted. Only the thread that turned counting on is
// counted, so the X connection's other threads cannot disturb a figure.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace alloc_count {

inline thread_local bool t_on = false;
inline thread_local long t_count = 0;

inline void note() {
    if (t_on) ++t_count;
}

// Heap allocations made by f() on this thread.
template <class F>
long allocations_in(F&& f) {
    const bool was_on = t_on;
    const long before = t_count;
    t_on = true;
    f();
    t_on = was_on;
    const long n = t_count - before;
    if (!was_on) t_count = before;
    return n;
}

// Allocations made by f() on this thread, counted apart: they are taken out
// of an enclosing allocations_in(), for callers that attribute them.
template <class F>
long set_aside(F&& f) {
    const bool was_on = t_on;
    const long before = t_count;
    t_on = true;
    f();
    const long n = t_count - before;
    t_count = before;
    t_on = was_on;
    return n;
}

}  // namespace alloc_count

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

void* operator new(std::size_t n) {
    alloc_count::note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    alloc_count::note();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return operator new(n, std::nothrow);
}
void* operator new(std::size_t n, std::align_val_t a) {
    alloc_count::note();
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#else

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
    alloc_count::note();
    return __libc_malloc(n);
}
void* calloc(std::size_t k, std::size_t n) noexcept {
    alloc_count::note();
    return __libc_calloc(k, n);
}
void* realloc(void* p, std::size_t n) noexcept {
    alloc_count::note();
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t al, std::size_t n) noexcept {
    alloc_count::note();
    return __libc_memalign(al, n);
}
void* memalign(std::size_t al, std::size_t n) noexcept {
    alloc_count::note();
    return __libc_memalign(al, n);
}
int posix_memalign(void** out, std::size_t al, std::size_t n) noexcept {
    alloc_count::note();
    void* p = __libc_memalign(al, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    __libc_free(p);
}
}

#endif
