#pragma once

#include <optional>

#include "resources/string_ids.h"

namespace lumo {

// The hardware fault that a self-test code of the telephone system stands for
// (DeviceLink::ReadSelfTest); none for 0, for 3 (a fault without a message)
// and for codes the device does not define.
std::optional<MessageId> SelfTestMessage(int code);

}  // namespace lumo
