#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/update/update_test_files.h"
#include "update/update_page_view.h"

namespace lumo::test {

// The firmware's own identification, as the simulated telephone system finds
// it in the data of an update and then reports it.
inline std::string FirmwareIdentity(const std::string& version) {
  return "$Version: " + version + "$Date: 20.06.02$Time: 09:15$";
}

// Intel HEX of the bytes, written by srecord's srec_cat from offset with
// dataPerRecord bytes per record (its end-of-file record included): 16-bit
// addresses while they fit, else with extended address records; empty when
// srec_cat failed.
inline std::string SrecCat(const std::string& binaryPath, std::size_t size, unsigned offset,
                           int dataPerRecord) {
  const bool fits = offset + size <= 0x10000;
  const std::string command =
      "srec_cat '" + binaryPath + "' -binary -offset " + std::to_string(offset) + " -o - -intel " +
      (fits ? "-address-length=2 " : "") + "-output-block-size=" + std::to_string(dataPerRecord);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  return pclose(pipe) == 0 ? out : std::string();
}

// An update file: the header, then each block's image through srec_cat, each
// block ended by a ";block" line (a file needs one). Returns its path, empty
// on failure.
inline std::string MakeUpdateFile(const std::string& folder, const std::string& name,
                                  const std::string& type, const std::string& versionLine,
                                  const std::vector<std::string>& images, int dataPerRecord = 32) {
  std::string text = Header(type, versionLine);
  for (std::size_t b = 0; b < images.size(); ++b) {
    const std::string binary = folder + "/" + name + "." + std::to_string(b) + ".bin";
    WriteFile(binary, images[b]);
    std::string hex =
        SrecCat(binary, images[b].size(), 0x1000 * static_cast<unsigned>(b), dataPerRecord);
    if (hex.empty()) return {};
    text += hex + ";block\r\n";
  }
  const std::string path = folder + "/" + name;
  WriteFile(path, text);
  return path;
}

// A firmware image of about size bytes that carries its identification.
inline std::string FirmwareImage(std::size_t size, const std::string& version, int seed) {
  std::string image(size, '\0');
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + seed * 13) & 0xFF);
  const std::string identity = FirmwareIdentity(version);
  if (size >= identity.size() + 16) image.replace(8, identity.size(), identity);
  return image;
}

// The update page as a test sees it: every call recorded.
class RecordingPageView : public UpdatePageView {
 public:
  explicit RecordingPageView(std::string path = {}) : path_(std::move(path)) {}
  void SetPath(std::string path) { path_ = std::move(path); }

  std::string UpdateFilePath() const override { return path_; }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void ShowVersion(const std::string& version, const std::string& versionDate) override {
    shownVersion = version;
    shownVersionDate = versionDate;
  }
  void SetLastUpdate(const std::string& text) override { lastUpdate = text; }

  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::string shownVersion;
  std::string shownVersionDate;
  std::string lastUpdate;

 private:
  std::string path_;
};

}  // namespace lumo::test
