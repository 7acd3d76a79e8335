// Sets or unsets one environment variable for a scope, then restores it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "portable_env.h"

namespace testsupport {

class ScopedEnv {
  public:
    // value null: unset the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value != nullptr) {
            testsupport::set_env(name, value);
        } else {
            testsupport::unset_env(name);
        }
    }
    ~ScopedEnv() {
        if (saved_) {
            testsupport::set_env(name_.c_str(), saved_->c_str());
        } else {
            testsupport::unset_env(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace testsupport
