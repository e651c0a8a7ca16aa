/*
 * Builds the CAPI failure text and picks the message box string for a code.
 */
#include "capi/capi_exception.h"

#include <cstring>

#include "resources/string_table.h"

namespace lumo {

// A lastError of 0 adds no system text, so code 16 alone gives "CAPI error 16".
CCapiException::CCapiException(int code, int lastError)
    : code_(code),
      lastError_(lastError),
      what_("CAPI error " + std::to_string(code) +
            (lastError ? std::string(": ") + std::strerror(lastError) : std::string())) {}

void CCapiException::ReportError(const UiServices& ui) const {
  // Stays in use for codes other than the two below.
  StringId text = StringId::kCapiUnexpectedError;
  if (code_ == kAbortSignalFailed) text = StringId::kCapiAbortSignalFailed;
  if (code_ == kAutoDisableFailed) text = StringId::kCapiAutoDisableFailed;
  ui.ShowMessageText(LoadString(text), std::string(), Tone::kError, ButtonSet::kOk);
}

}  // namespace lumo
