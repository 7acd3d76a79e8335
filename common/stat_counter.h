// The one reader of a counter in /proc/stat's text, for the context-switch
// sampler and the log's CPU times alike.
#pragma once

#include <cstdint>

enum class QzCounter {
    none,       // no digits here (or a minus sign): p is left alone
    read,       // value holds the number, p is past its digits
    too_large,  // beyond 64 bits: value is UINT64_MAX, p is past the digits
};

// Decimal digits after optional white space and an optional '+', as "%llu"
// reads them, without its silent wrap of a minus sign. Each caller decides
// what a number beyond 64 bits means.
QzCounter qz_read_counter(const char*& p, std::uint64_t& value);
