// The display's queue of events not yet read. A queue that fills and empties
// at every pointer motion keeps its memory: it allocates only while it grows
// past its largest size so far (std::deque allocated a block about every
// second event).
//
// The events live in one vector from `head` on; the read ones before it are
// dropped when the queue empties, or moved out once they are the larger
// part of a queue that never empties.
#pragma once

#include <cstddef>
#include <vector>

#include "xlib/xlib.h"

class EventQueue {
  public:
    using iterator = std::vector<XEvent>::iterator;

    bool empty() const { return head_ == events_.size(); }
    size_t size() const { return events_.size() - head_; }
    iterator begin() { return events_.begin() + static_cast<ptrdiff_t>(head_); }
    iterator end() { return events_.end(); }
    const XEvent& front() const { return events_[head_]; }
    XEvent& back() { return events_.back(); }

    void push_back(const XEvent& e) {
        if (head_ > 0 && head_ >= events_.size() / 2) {
            events_.erase(events_.begin(), begin());
            head_ = 0;
        }
        events_.push_back(e);
    }
    // The event read last goes back where it was.
    void push_front(const XEvent& e) {
        if (head_ > 0)
            events_[--head_] = e;
        else
            events_.insert(events_.begin(), e);
    }
    void pop_front() {
        if (++head_ == events_.size()) clear();
    }
    void erase(iterator it) {
        if (it == begin()) return pop_front();
        events_.erase(it);
        if (empty()) clear();
    }
    void clear() {
        events_.clear();
        head_ = 0;
    }

  private:
    std::vector<XEvent> events_;
    size_t head_ = 0;
};
