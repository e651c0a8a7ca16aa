/*
 * Saves a variable's value before changing it and puts it back on destruction, keeping an empty
 * previous value distinct from an unset variable.
 */
#include "tests/support/scoped_env.h"

#include <stdlib.h>

namespace lumo::test {

namespace {

void Put(const std::string& name, const char* value) {
  if (value != nullptr) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Copied before Put, since setenv may invalidate the pointer from getenv.
  if (const char* old = ::getenv(name)) previous_ = old;
  Put(name_, value);
}

ScopedEnv::~ScopedEnv() {
  Put(name_, previous_ ? previous_->c_str() : nullptr);
}

}  // namespace lumo::test
