// A second X connection for tests: the user at the keyboard and the mouse
// (XTEST input), or a window manager. Each call returns once the server
// has carried it out.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

class Peer {
  public:
    Peer() : c_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~Peer() { xcb_disconnect(c_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    xcb_connection_t* c() const { return c_; }
    xcb_window_t root() const { return screen_->root; }
    const xcb_screen_t* screen() const { return screen_; }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    enum class Press { down, up };
    void key(uint8_t keycode, Press p) {
        xcb_test_fake_input(c_, p == Press::down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // Presses the keys in order and releases them in reverse order.
    void chord(const std::vector<uint8_t>& keys) {
        for (uint8_t k : keys) key(k, Press::down);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) key(*it, Press::up);
    }
    void button(uint8_t b, Press p) {
        xcb_test_fake_input(c_, p == Press::down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, b,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void click(uint8_t b) {
        button(b, Press::down);
        button(b, Press::up);
    }
    void move_to(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        sync();
    }
    bool viewable(xcb_window_t w) {
        auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return v;
    }

  private:
    xcb_connection_t* c_;
    const xcb_screen_t* screen_;
};

}  // namespace testsupport
