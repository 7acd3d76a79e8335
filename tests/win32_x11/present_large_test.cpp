// A window whose buffer is larger than the server's maximum request: plain
// PutImage must split it, MIT-SHM need not. A private server with a screen
// large enough to read the whole window back.
#include <gtest/gtest.h>
#include <private_xvfb.h>

#include "present_check.h"

using namespace wtest;

namespace {

constexpr int kW = 2100, kH = 2100;

TEST(PresentLargeTest, WindowBeyondTheMaximumRequestSizeIsPresentedWhole) {
    testsupport::PrivateXvfb xvfb("2200x2200x24");
    ASSERT_FALSE(xvfb.display().empty());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    ASSERT_NE(w32x::x11(), nullptr);
    ASSERT_GT(static_cast<uint64_t>(kW) * kH * 4, w32x::x11()->max_request_bytes);
    Peer peer;
    {
        SCOPED_TRACE("PutImage");
        check_presentation(peer, false, kW, kH);
    }
    {
        SCOPED_TRACE("MIT-SHM");
        check_presentation(peer, true, kW, kH);
    }
}

}  // namespace
