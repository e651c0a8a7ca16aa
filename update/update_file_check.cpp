/*
 * Judges a firmware file against the connected device in two ways. EvaluateUpdateFile only
 * composes a text from the header, whereas CheckUpdateFile puts warnings and a question to the
 * user and hands back the file with its blocks loaded. Both compare the device type first and the
 * version second.
 */
#include "update/update_file_check.h"

#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr char kTypeUsb[] = "KBQ-USB";
constexpr char kTypePc[] = "KBQ-V2";

// "This is no valid update file for ..." naming the connected device.
std::string NotValidText(const std::string& controller) {
  if (controller == kTypeUsb) return LoadString(StringId::kUpdateNotValidUsb);
  if (controller == kTypePc) return LoadString(StringId::kUpdateNotValidPc);
  return LoadString(StringId::kUpdateNotValid);
}

std::string UpdateFileText(const std::string& fileType) {
  if (fileType == kTypeUsb) return LoadString(StringId::kUpdateFileVersionUsb);
  if (fileType == kTypePc) return LoadString(StringId::kUpdateFileVersionPc);
  return LoadString(StringId::kUpdateFileVersion);
}

}  // namespace

std::string EvaluateUpdateFile(const std::string& path, const ConnectedDevice& device) {
  CUpdateFile file(path);
  if (!file.Open()) return LoadString(StringId::kUpdateNoInformation);
  std::string type;
  std::string version;
  std::string text;
  // A readable header of another device type gets the same text as a missing header.
  if (file.ReadHeader(type, version, true) && type == device.controller) {
    text = UpdateFileText(type) + version;
    // Versions are compared as numbers: "01.03.36." gives 10336 and "01.04.00" gives 10400, so the
    // file's trailing dot has no influence.
    const bool newer = file.CompareVersion(device.version) > 0;
    text += LoadString(newer ? StringId::kUpdateRecommended : StringId::kUpdateNotRecommended);
  } else {
    text = NotValidText(device.controller);
  }
  file.Close();
  return text;
}

std::unique_ptr<CUpdateFile> CheckUpdateFile(const std::string& path, const ConnectedDevice& device,
                                             const UpdateStatusSink& setStatus,
                                             const UiServices& ui) {
  auto status = [&](const std::string& text) {
    // An empty sink is allowed; calling an empty std::function would throw.
    if (setStatus) setStatus(text);
  };
  status(LoadString(StringId::kUpdateChecking));
  auto file = std::make_unique<CUpdateFile>(path);
  if (!file->Open()) {
    status(LoadString(StringId::kUpdateNoInformation));
    ui.ShowMessage(MessageId::kUpdateFileNotFound, Tone::kWarning, ButtonSet::kOk);
    return nullptr;
  }
  if (!file->IsType(device.controller)) {
    status(NotValidText(device.controller));
    ui.ShowMessage(MessageId::kIncompatibleFile, Tone::kWarning, ButtonSet::kOk);
    return nullptr;
  }
  // A newer version skips the question; an equal one is asked about just like an older one.
  if (file->CompareVersion(device.version) <= 0 &&
      ui.ShowMessage(MessageId::kVersionNotNewer, Tone::kQuestion, ButtonSet::kOkCancel) !=
          MessageResult::kOk) {
    status(LoadString(StringId::kUpdateCancelled));
    return nullptr;
  }
  // Loading comes last because it reads and checks every record. It starts again from the header,
  // so the checks above need not leave the file at a certain position.
  if (!file->LoadBlocks()) {
    status(NotValidText(device.controller));
    ui.ShowMessage(MessageId::kUpdateFileDamaged, Tone::kError, ButtonSet::kOk);
    return nullptr;
  }
  return file;
}

}  // namespace lumo
