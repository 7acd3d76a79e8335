// A first-in first-out queue that keeps its memory: a queue that fills and
// empties at every event (the thread queues) allocates only while it grows
// past its largest size so far, where std::deque allocates and frees a block
// every few elements.
//
// Elements live in one vector from `head` on; the taken ones before it are
// reset at once (they may hold references) and dropped when the queue
// empties, or moved out once they are the larger part of a queue that never
// empties.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace w32x {

template <typename T>
class ReusingFifo {
  public:
    using iterator = typename std::vector<T>::iterator;

    bool empty() const { return head_ == items_.size(); }
    size_t size() const { return items_.size() - head_; }
    iterator begin() { return items_.begin() + static_cast<ptrdiff_t>(head_); }
    iterator end() { return items_.end(); }
    T& front() { return items_[head_]; }
    T& back() { return items_.back(); }

    void push_back(const T& v) {
        if (head_ > 0 && head_ >= items_.size() / 2) {
            items_.erase(items_.begin(), begin());
            head_ = 0;
        }
        items_.push_back(v);
    }
    void push_front(const T& v) {
        if (head_ > 0)
            items_[--head_] = v;
        else
            items_.insert(items_.begin(), v);
    }
    void pop_front() {
        items_[head_++] = T{};
        if (empty()) clear();
    }
    void erase(iterator it) {
        if (it == begin()) return pop_front();
        items_.erase(it);
        if (empty()) clear();
    }
    template <typename Pred>
    void erase_if(Pred pred) {
        items_.erase(std::remove_if(begin(), end(), pred), end());
        if (empty()) clear();
    }
    void clear() {
        items_.clear();
        head_ = 0;
    }

  private:
    std::vector<T> items_;
    size_t head_ = 0;
};

}  // namespace w32x
