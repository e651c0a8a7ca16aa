#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace lumo {

// One call of the generic connection handling.
struct CapiConnection {
  std::size_t index = 0;
  std::uint32_t plci = 0;
  std::uint32_t ncci = 0;
  std::uint32_t controller = 0;
  bool outgoing = false;
  int state = 0;
  std::vector<std::uint8_t> callingNumber;  // the struct of CONNECT_IND
};

// The calls the CAPI client knows, found by PLCI or NCCI. An NCCI carries its
// PLCI in the low 16 bits, so a message about a new NCCI finds its call.
class CapiConnectionTable {
 public:
  // The record of the PLCI, created when there is none.
  CapiConnection FindOrCreate(std::uint32_t plci);
  std::optional<CapiConnection> FindByPlci(std::uint32_t plci) const;
  // By NCCI, else by the PLCI part of it.
  std::optional<CapiConnection> FindByNcci(std::uint32_t ncci) const;
  std::optional<CapiConnection> At(std::size_t index) const;
  void Update(const CapiConnection& connection);
  void Remove(std::size_t index);
  std::size_t Count() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::optional<CapiConnection>> records_;
};

}  // namespace lumo
