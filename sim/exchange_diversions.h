#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumo::sim {

// The call diversions kept in the ISDN exchange, as the telephone system
// programs them (0x88) and reports them (0xA5 after 0x08). Kinds: 0
// unconditional, 1 on busy, 2 on no reply. An empty MSN stands for all MSNs of
// the access.
class ExchangeDiversions {
 public:
  struct Entry {
    std::string msn;
    int kind = 0;
    std::string destination;

    bool operator==(const Entry&) const = default;
  };

  // An access has at most 10 MSNs, so the exchange keeps diversions for at
  // most 10 of them (besides the one for all MSNs).
  static constexpr std::size_t kMaxMsns = 10;

  // One programming step. With an MSN: sets the diversion of that kind, or
  // cancels it when the destination is empty. Without an MSN: sets the
  // diversion for all MSNs, or with an empty destination cancels that kind for
  // every MSN. False for a kind outside 0..2 and for an eleventh MSN.
  bool Program(int kind, const std::string& msn, const std::string& destination);

  // The active diversions: the one for all MSNs first, then by MSN, each by kind.
  std::vector<Entry> Active() const;

  void Clear() { entries_.clear(); }

 private:
  std::size_t MsnCount() const;

  std::map<std::pair<std::string, int>, std::string> entries_;
};

}  // namespace lumo::sim
