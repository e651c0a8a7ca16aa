#pragma once

#include <optional>
#include <string>

namespace lumo::test {

// Sets (value) or unsets (nullptr) an environment variable while the object
// lives and gives it its previous value back (or unsets it again) after.
// Not thread-safe: make it before starting threads that read the environment.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace lumo::test
