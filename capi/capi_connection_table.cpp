/*
 * Keeps call records in slots of a vector, where an empty optional marks a free slot. Lookups hand
 * out copies made under the mutex, so a caller changes a record by editing its copy and passing it
 * to Update, which finds the slot by the copy's index.
 */
#include "capi/capi_connection_table.h"

namespace lumo {

namespace {
constexpr std::uint32_t kPlciMask = 0xFFFF;
}

CapiConnection CapiConnectionTable::FindOrCreate(std::uint32_t plci) {
  std::lock_guard lock(mutex_);
  for (const auto& record : records_) {
    if (record && record->plci == plci) return *record;
  }
  CapiConnection created;
  created.plci = plci;
  created.controller = plci & 0x7F;
  // The first free slot is reused, so an index can pass to a new call after Remove: with slots 0
  // and 2 taken, the new record gets 1.
  std::size_t index = 0;
  while (index < records_.size() && records_[index]) ++index;
  created.index = index;
  if (index == records_.size()) records_.emplace_back();
  records_[index] = created;
  return created;
}

std::optional<CapiConnection> CapiConnectionTable::FindByPlci(std::uint32_t plci) const {
  std::lock_guard lock(mutex_);
  for (const auto& record : records_) {
    if (record && record->plci == (plci & kPlciMask)) return record;
  }
  return std::nullopt;
}

std::optional<CapiConnection> CapiConnectionTable::FindByNcci(std::uint32_t ncci) const {
  {
    // The inner block releases the mutex before FindByPlci locks it again; std::mutex is not
    // recursive.
    std::lock_guard lock(mutex_);
    for (const auto& record : records_) {
      if (record && record->ncci != 0 && record->ncci == ncci) return record;
    }
  }
  return FindByPlci(ncci & kPlciMask);
}

std::optional<CapiConnection> CapiConnectionTable::At(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= records_.size()) return std::nullopt;
  return records_[index];
}

void CapiConnectionTable::Update(const CapiConnection& connection) {
  std::lock_guard lock(mutex_);
  // An index past the end adds empty slots up to it.
  if (connection.index >= records_.size()) records_.resize(connection.index + 1);
  records_[connection.index] = connection;
}

void CapiConnectionTable::Remove(std::size_t index) {
  std::lock_guard lock(mutex_);
  if (index < records_.size()) records_[index].reset();
}

std::size_t CapiConnectionTable::Count() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& record : records_) count += record.has_value();
  return count;
}

void CapiConnectionTable::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace lumo
