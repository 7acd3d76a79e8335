// The Win32 clipboard's text against another X client (xclip): what
// SetClipboardData puts there is what xclip reads, UTF-8 and all, and what
// xclip offers is what GetClipboardData returns.
#include <gtest/gtest.h>

#include <windows.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Passes text between the Win32 clipboard calls of this process and other X clients, in both
// directions. The other side is either xclip, run through shell, which returns what a command
// prints or an empty string if it cannot start, or OtherOwner, which holds the selection on its
// own connection. text_block makes the memory for a copy and clipboard_text does a whole paste.
// OtherOwner answers from its own thread, because the test's thread is busy inside clipboard_text
// while the request has to be served.
std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// Allocates one character more than the text, since copy writes no terminator. The block belongs
// to the caller until SetClipboardData accepts it.
HGLOBAL text_block(const std::wstring& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* w = static_cast<wchar_t*>(GlobalLock(h));
    if (w) text.copy(w, text.size()), w[text.size()] = 0;
    GlobalUnlock(h);
    return h;
}

// A failed open gives a marker text, so that a failing test can tell it from an empty clipboard.
// The text is copied out before CloseClipboard, as the handle remains the clipboard's.
std::wstring clipboard_text() {
    std::wstring out;
    if (!OpenClipboard(nullptr)) return L"(not opened)";
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    if (const auto* w = static_cast<const wchar_t*>(GlobalLock(h))) out = w;
    GlobalUnlock(h);
    CloseClipboard();
    return out;
}

// The 0 asks the server to create the name if it does not exist yet. Waits for the reply, which
// xcb leaves to the caller to free, and gives XCB_ATOM_NONE when there is none.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// Another client, on a connection of its own, that takes the clipboard
// and serves one UTF-8 text from a thread of its own until it goes.
class OtherOwner {
  public:
    explicit OtherOwner(std::string text) : text_(std::move(text)) {
        c_ = xcb_connect(nullptr, nullptr);
        // No thread is started and took() stays false. The destructor still disconnects, which xcb
        // requires for a failed connection too.
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        w_ = xcb_generate_id(c_);
        // Never shown: it only gives the selection an owner and the events an address.
        xcb_create_window(c_, 0, w_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom(c_, "CLIPBOARD");
        utf8_ = atom(c_, "UTF8_STRING");
        xcb_set_selection_owner(c_, w_, clipboard_, XCB_CURRENT_TIME);
        // Setting the owner has no reply of its own. This question both confirms it and waits
        // until the server has handled it, so the selection has changed hands when the constructor
        // returns.
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
        took_ = r && r->owner == w_;
        std::free(r);
        // Started last, because the thread reads the atoms and the window set above without a
        // lock. Requests that arrive earlier wait in the connection's queue.
        server_ = std::thread([this] { serve(); });
    }
    ~OtherOwner() {
        if (server_.joinable()) {
            // A message to its own window ends the serving thread's wait.
            xcb_client_message_event_t quit = {};
            quit.response_type = XCB_CLIENT_MESSAGE;
            quit.format = 32;
            quit.window = w_;
            // With an empty event mask the server sends the event to the client that created the
            // window, which is this one.
            xcb_send_event(c_, 0, w_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&quit));
            xcb_flush(c_);
            // Joined before the disconnect, as the thread uses the connection until it returns.
            server_.join();
        }
        xcb_disconnect(c_);
    }
    bool took() const { return took_; }

  private:
    void serve() {
        while (xcb_generic_event_t* ev = xcb_wait_for_event(c_)) {
            // The top bit marks events sent by a client, as the quit message is. Without the mask
            // that message would not match XCB_CLIENT_MESSAGE and the join would never end.
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(ev));
            std::free(ev);
            // Uses the saved type, since the event is already freed. A lost connection ends the
            // loop as well, by a null event.
            if (type == XCB_CLIENT_MESSAGE) return;
        }
    }
    void answer(const xcb_selection_request_event_t& r) {
        xcb_selection_notify_event_t n = {};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        // No property means refused. It stays so for every target but UTF8_STRING, and the
        // requestor is still answered and need not wait in vain.
        n.property = XCB_ATOM_NONE;
        if (r.target == utf8_ && r.property != XCB_ATOM_NONE) {
            // Written before the notification goes out, because the requestor reads the property
            // as soon as it is told.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, utf8_, 8,
                                static_cast<uint32_t>(text_.size()), text_.data());
            n.property = r.property;
        }
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&n));
        xcb_flush(c_);
    }

    std::string text_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t w_ = 0;
    xcb_atom_t clipboard_ = 0, utf8_ = 0;
    bool took_ = false;
    std::thread server_;
};

TEST(Clipboard, TextGoesToAnotherClientAndComesBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "open twice";
    ASSERT_TRUE(EmptyClipboard());
    // Characters of one, two and three bytes in UTF-8, so a wrong conversion or length shows up.
    HGLOBAL h = text_block(L"gr\u00fc\u00dfe 1.5 \u20ac");
    // On success the clipboard owns the block, so it is not freed here.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    HGLOBAL other = text_block(L"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT + 100, other), nullptr) << "text only";
    GlobalFree(other);  // refused: still the caller's
    ASSERT_TRUE(CloseClipboard());
    // The expected text is split after \x9f because the e that follows is a hex digit and would be
    // read as part of the escape.
    EXPECT_EQ(shell("xclip -selection clipboard -t UTF8_STRING -o"),
              "gr\xc3\xbc\xc3\x9f"
              "e 1.5 \xe2\x82\xac");
    const std::string targets = shell("xclip -selection clipboard -t TARGETS -o");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_EQ(clipboard_text(), L"gr\u00fc\u00dfe 1.5 \u20ac") << "our own text, kept";

    // Another client takes the clipboard; its text comes through the selection.
    shell(
        "printf 'w\\303\\266rld' | xclip -selection clipboard -i >/dev/null 2>&1; "
        "until [ \"$(xclip -selection clipboard -o 2>/dev/null)\" = 'w\xc3\xb6rld' ]; do :; done");
    EXPECT_EQ(clipboard_text(), L"w\u00f6rld");
    // clipboard_text has closed the clipboard again, so data that was just readable is refused
    // here.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "without OpenClipboard";
    // Taking it back ends the xclip that served it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    CloseClipboard();
}

// A paste right after another client took the clipboard asks that client,
// even before this program has been told that it lost the selection.
TEST(Clipboard, APasteJustAfterAnotherClientTookItGetsTheirText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    // Whether the notice of the lost selection has arrived by the time of the paste depends on
    // timing, so several rounds give the early case more chances.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        HGLOBAL h = text_block(L"ours");
        ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
        ASSERT_TRUE(CloseClipboard());
        // Its constructor returns only after the server has confirmed the new owner, so the paste
        // below cannot come before the change. It gives up the selection at the end of each round.
        OtherOwner other("theirs");
        ASSERT_TRUE(other.took());
        EXPECT_EQ(clipboard_text(), L"theirs");
    }
    // Takes the selection back after the last owner has gone and leaves the clipboard empty.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    CloseClipboard();
}

}  // namespace
