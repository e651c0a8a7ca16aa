#include "sim/exchange_diversions.h"

namespace lumo::sim {

bool ExchangeDiversions::Program(int kind, const std::string& msn, const std::string& destination) {
  if (kind < 0 || kind > 2) return false;
  if (!destination.empty()) {
    entries_[{msn, kind}] = destination;
  } else if (!msn.empty()) {
    entries_.erase({msn, kind});
  } else {
    std::erase_if(entries_, [kind](const auto& entry) { return entry.first.second == kind; });
  }
  return true;
}

std::vector<ExchangeDiversions::Entry> ExchangeDiversions::Active() const {
  std::vector<Entry> active;
  for (const auto& [key, destination] : entries_)
    active.push_back({key.first, key.second, destination});
  return active;  // the map's order puts the empty MSN first
}

}  // namespace lumo::sim
