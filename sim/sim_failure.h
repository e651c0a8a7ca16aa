#pragma once

namespace lumo::sim {

// Failure modes of the simulated device, set per request code.
enum class SimFailure {
  kNone,
  kSilent,           // the request is dropped, no reply (nothing is done)
  kAnswerOnNthSend,  // only every n-th send of the request is taken and answered
  kReplyStatus,      // the request is refused with the given status, nothing is done
  kGarbleReply,      // the reply goes out with a wrong FCS (param n > 0: only the next n)
  kShortReply,       // the reply keeps only param bytes of its data after the status
  kNoStatusReply,    // the request is carried out, its reply goes out without any data
  kForeignReplies,   // the request is dropped; replies with another code come every param ms
};

}  // namespace lumo::sim
