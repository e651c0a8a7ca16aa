/*
 * Looks a self-test code up in a small constant table by linear search. The codes have a gap, so a
 * row is found by its code field and not by its position in the table.
 */
#include "device_link/self_test_message.h"

namespace lumo {

namespace {

struct SelfTestRow {
  int code;
  MessageId message;
};

constexpr SelfTestRow kSelfTestMessages[] = {
    {1, MessageId::kSelfTestLowerRom},
    {2, MessageId::kSelfTestUpperRom},
    {4, MessageId::kSelfTestIsacPermanentInterrupt},
    {5, MessageId::kSelfTestIsacNoInterrupt},
    {6, MessageId::kSelfTestIsac},
    {7, MessageId::kSelfTestSicofi},
    {8, MessageId::kSelfTestNoCapi},
    {9, MessageId::kSelfTestFifoOrUsb},
    {10, MessageId::kSelfTestRs232},
};

}  // namespace

std::optional<MessageId> SelfTestMessage(int code) {
  for (const SelfTestRow& row : kSelfTestMessages) {
    if (row.code == code) return row.message;
  }
  return std::nullopt;
}

}  // namespace lumo
