/*
 * Turns program paths with a drive letter into Linux paths. ToLocalPath finds the drive's folder
 * through DriveRoot, splits the rest into components and appends them one at a time, each in the
 * spelling found on disk. Looking up a path can create the default folder of drive c.
 */
#include "settings/drive_mapping.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/registry/atomic_file_writer.h"
#include "platform/registry/user_folders.h"

namespace lumo {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsFolder(const std::string& path) {
  // stat follows symbolic links, so a link to a folder counts as one; Exists uses lstat, for which
  // even a dangling link is present.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The spelling under which a name exists in the folder, or the name itself.
std::string ExistingSpelling(const std::string& folder, const std::string& name) {
  // The exact spelling wins. Otherwise the first match in directory order is taken, and a name
  // without a match stays as given, so a new file can be created under it.
  if (Exists(folder + "/" + name)) return name;
  std::string found = name;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (EqualIgnoringAsciiCase(entry->d_name, name)) {
        found = entry->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}

// The components below the drive, with "." and ".." resolved inside it.
std::vector<std::string> Components(std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The last component sets start to size + 1, which ends the loop. "\data\..\Lumoadr.dbf" yields
  // just "Lumoadr.dbf".
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the top there is nothing to remove and ".." is dropped, which keeps the path below the
      // drive's folder.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  return parts;
}

}  // namespace

DriveMapping::DriveMapping(std::string linksFolder, std::string defaultDriveC)
    : linksFolder_(std::move(linksFolder)), defaultDriveC_(std::move(defaultDriveC)) {}

DriveMapping DriveMapping::FromEnvironment() {
  DriveMapping mapping(UserFolders::ConfigHome() + "/lumo-config/drives",
                       UserFolders::DataHome() + "/lumo-config/c");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string variable = std::string("LUMO_DRIVE_") + letter;
    // A variable that is set but empty counts as not set.
    if (const char* folder = std::getenv(variable.c_str()); folder && *folder) {
      mapping.SetDrive(letter, folder);
    }
  }
  return mapping;
}

void DriveMapping::SetDrive(char letter, std::string folder) {
  // Either case reaches the same slot, 'C' and 'c' both index 2; other characters are ignored.
  if (IsLetter(letter)) explicit_[Lower(letter) - 'a'] = std::move(folder);
}

bool DriveMapping::HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':';
}

std::optional<std::string> DriveMapping::DriveRoot(char letter) const {
  if (!IsLetter(letter)) return std::nullopt;
  char drive = Lower(letter);
  if (const std::string& folder = explicit_[drive - 'a']; !folder.empty()) return folder;
  std::string link = linksFolder_ + "/" + drive + ":";
  if (!linksFolder_.empty() && IsFolder(link)) return link;
  if (drive == 'c' && !defaultDriveC_.empty()) {
    // The program writes its data files there from the first run on.
    AtomicFileWriter::CreateFolders(defaultDriveC_);
    return defaultDriveC_;
  }
  return std::nullopt;
}

std::optional<std::string> DriveMapping::ToLocalPath(std::string_view path) const {
  if (!HasDriveLetter(path)) {
    if (path.substr(0, 2) == "\\\\") return std::nullopt;
    return std::string(path);
  }
  auto root = DriveRoot(path[0]);
  if (!root) return std::nullopt;
  std::string local = *root;
  // Cutting off the two characters of the drive makes "C:x" and "C:\x" the same path.
  for (const std::string& part : Components(path.substr(2))) {
    // The lookup needs the real folder built so far, so the components have to be resolved from
    // left to right.
    local += "/" + ExistingSpelling(local, part);
  }
  return local;
}

}  // namespace lumo
