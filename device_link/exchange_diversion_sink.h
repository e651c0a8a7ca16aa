#pragma once

#include <cstdint>
#include <string>

namespace lumo {

// The settings page that asked for the diversions kept in the exchange
// (RequestExchangeDiversions); it receives each reported entry on the
// indication thread. kind: 0 unconditional, 1 on busy, 2 on no reply.
class ExchangeDiversionSink {
 public:
  virtual ~ExchangeDiversionSink() = default;
  virtual void OnDiversionEntry(const std::string& msn, const std::string& destination,
                                std::uint8_t byte1, std::uint8_t kind) = 0;
};

}  // namespace lumo
