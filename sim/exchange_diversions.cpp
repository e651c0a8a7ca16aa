/*
 * Keeps diversions in a map keyed by MSN and kind, so programming the same pair again replaces its
 * destination and Active lists entries in key order.
 */
#include "sim/exchange_diversions.h"

#include <algorithm>
#include <set>

namespace lumo::sim {

bool ExchangeDiversions::Program(int kind, const std::string& msn, const std::string& destination) {
  if (kind < 0 || kind > 2) return false;
  if (!destination.empty()) {
    const bool known = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const auto& entry) { return entry.first.first == msn; });
    // The limit counts different MSNs, not entries: with ten stored, one of them can still get a
    // second kind, and the empty MSN is never held back.
    if (!msn.empty() && !known && MsnCount() >= kMaxMsns) return false;
    entries_[{msn, kind}] = destination;
  } else if (!msn.empty()) {
    entries_.erase({msn, kind});
  } else {
    std::erase_if(entries_, [kind](const auto& entry) { return entry.first.second == kind; });
  }
  return true;
}

std::size_t ExchangeDiversions::MsnCount() const {
  std::set<std::string> msns;
  for (const auto& entry : entries_) {
    if (!entry.first.first.empty()) msns.insert(entry.first.first);
  }
  return msns.size();
}

std::vector<ExchangeDiversions::Entry> ExchangeDiversions::Active() const {
  std::vector<Entry> active;
  for (const auto& [key, destination] : entries_)
    active.push_back({key.first, key.second, destination});
  return active;  // the map's order puts the empty MSN first
}

}  // namespace lumo::sim
