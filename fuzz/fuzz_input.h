// Reading a fuzzer's bytes as typed values: each take consumes what it needs
// and gives zeros once the bytes run out, so every input means something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    template <class T>
    T take() {
        T v{};
        const std::size_t n = left_ < sizeof v ? left_ : sizeof v;
        std::memcpy(&v, p_, n);
        p_ += n;
        left_ -= n;
        return v;
    }
    // Any double, NaN and the infinities included.
    double number() { return take<double>(); }
    bool flag() { return (take<std::uint8_t>() & 1) != 0; }
    // A value in 0..n-1 (0 when n is 0).
    std::uint32_t below(std::uint32_t n) { return n ? take<std::uint32_t>() % n : 0; }
    // Up to max bytes, the length taken first.
    std::string text(std::size_t max) {
        std::size_t n = below(static_cast<std::uint32_t>(max + 1));
        if (n > left_) n = left_;
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return s;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(p_), left_);
        p_ += left_;
        left_ = 0;
        return s;
    }
    bool empty() const { return left_ == 0; }

  private:
    const std::uint8_t* p_;
    std::size_t left_;
};

}  // namespace fuzz
