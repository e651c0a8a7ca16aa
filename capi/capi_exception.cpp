#include "capi/capi_exception.h"

#include <cstring>

#include "resources/string_table.h"
#include "ui_port/ui_services.h"

namespace lumo {

namespace {
// Texts of the report, in resources/strings/capi.txt.
constexpr int kAbortSignalText = 24600;
constexpr int kAutoDisableText = 24601;
constexpr int kGenericText = 24602;
}  // namespace

CCapiException::CCapiException(int code, int lastError)
    : code_(code),
      lastError_(lastError),
      what_("CAPI error " + std::to_string(code) +
            (lastError ? std::string(": ") + std::strerror(lastError) : std::string())) {}

void CCapiException::ReportError() const {
  int text = kGenericText;
  if (code_ == kAbortSignalFailed) text = kAbortSignalText;
  if (code_ == kAutoDisableFailed) text = kAutoDisableText;
  ShowMessageText(LoadString(text), std::string(), kToneError, kButtonsOk);
}

}  // namespace lumo
