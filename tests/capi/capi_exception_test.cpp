// The report of last resort of a CAPI failure: a plain message box.
#include "capi/capi_exception.h"

#include <gtest/gtest.h>

#include "tests/support/recording_ui.h"

namespace lumo {
namespace {

// Two codes have a text of their own; 7 stands for those without one and must get the general
// text. The second constructor argument, 24, is kept for LastError but does not show up in the
// message, since the texts are compared whole.
TEST(CCapiException, ReportShowsTheTextOfItsCode) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {CCapiException::kAbortSignalFailed, "Cannot create abort signal for CAPI RX-thread."},
      {CCapiException::kAutoDisableFailed, "Error using CAPI auto disable feature."},
      {7, "An unexpected CAPI error occurred."},
  };
  for (const Case& c : cases) {
    // A new recorder per case, so that the count of one message covers this report alone.
    test::RecordingUi ui;
    const CCapiException exception(c.code, 24);
    EXPECT_EQ(exception.Code(), c.code);
    EXPECT_EQ(exception.LastError(), 24);
    exception.ReportError(ui.Services());
    const auto messages = ui.Messages();
    ASSERT_EQ(messages.size(), 1u) << c.code;
    EXPECT_EQ(messages[0].text, c.text);
    EXPECT_EQ(messages[0].tone, Tone::kError);
    EXPECT_EQ(messages[0].buttons, ButtonSet::kOk);
  }
}

}  // namespace
}  // namespace lumo
