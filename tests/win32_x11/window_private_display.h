// Gives the test program its own X server for its whole run, so that other
// programs on the shared display (their windows, pointer moves, focus and
// grabs) cannot disturb pointer positions, stacking or focus that these
// tests depend on. The library connects once per process, on first use, so
// DISPLAY is set before any test runs. Without Xvfb the tests fall back to
// the DISPLAY they were given.
#pragma once

#include <gtest/gtest.h>
#include <private_xvfb.h>

#include <cstdlib>
#include <memory>

namespace wtest {

class PrivateDisplay : public ::testing::Environment {
  public:
    void SetUp() override {
        xvfb_ = std::make_unique<testsupport::PrivateXvfb>();
        if (!xvfb_->display().empty()) setenv("DISPLAY", xvfb_->display().c_str(), 1);
    }
    void TearDown() override { xvfb_.reset(); }

  private:
    std::unique_ptr<testsupport::PrivateXvfb> xvfb_;
};

inline ::testing::Environment* const g_private_display =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace wtest
