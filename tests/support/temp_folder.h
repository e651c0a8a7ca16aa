#pragma once

#include <string>
#include <string_view>

namespace lumo::test {

// A fresh folder below the system's temporary folder, removed with its content
// when the object goes (also what a test made read-only inside it):
//   test::TempFolder folder;
//   WriteFile(folder / "Lumo.hdl", bytes);
class TempFolder {
 public:
  // Throws std::system_error when the folder cannot be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of name inside the folder (name may hold further folders).
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace lumo::test
