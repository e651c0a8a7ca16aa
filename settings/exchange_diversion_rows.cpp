#include "settings/exchange_diversion_rows.h"

#include <algorithm>

#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr int kTypes = 5;
constexpr int kKinds = 3;
constexpr std::uint32_t kStoredOff = 255;  // a type saved as the byte 0xFF

// The type of a row, by current type and report kind, when the report names
// a destination (the diversion of that kind is active) ...
constexpr int kActive[kTypes][kKinds] = {
    {1, 2, 3},  // off
    {1, 1, 1},  // immediate
    {1, 2, 4},  // on busy
    {1, 4, 3},  // delayed
    {1, 4, 4},  // delayed or on busy
};
// ... and when it names none (the diversion of that kind is not active).
constexpr int kInactive[kTypes][kKinds] = {
    {0, 0, 0},  // off
    {0, 1, 1},  // immediate
    {2, 0, 2},  // on busy
    {3, 3, 0},  // delayed
    {4, 3, 2},  // delayed or on busy
};
// A row the report opens: immediate, on busy, delayed by kind.
constexpr int kNewRowType[kKinds] = {1, 2, 3};

// The device marks an erased text with the byte 0xFF (ÿ in its code page).
bool ShownEmpty(const std::string& text) {
  return text.empty() || text.rfind("\xC3\xBF", 0) == 0;
}

// The list item of a stored type: 255 shows as item 0, others outside the
// list select none.
int ItemOf(std::uint32_t type) {
  if (type == kStoredOff) return 0;
  return type < kTypes ? static_cast<int>(type) : ExchangeDiversionRows::kNoType;
}

}  // namespace

std::string ExchangeDiversionRows::AllMsnsText() {
  return LoadString(StringId::kAllMsns);
}

std::vector<std::string> ExchangeDiversionRows::MsnChoices(const CSettings& settings) {
  std::vector<std::string> choices;
  auto add = [&](const std::string& msn) {
    if (!msn.empty() && std::find(choices.begin(), choices.end(), msn) == choices.end()) {
      choices.push_back(msn);
    }
  };
  for (std::size_t e = 0; e < settings.Msns.Count(); ++e) add(settings.Msns.GetOutgoingMsn(e));
  for (std::size_t e = 0; e < settings.Msns.Count(); ++e) {
    add(settings.Msns.GetMsn(e, 1));
    add(settings.Msns.GetMsn(e, 2));
  }
  return choices;
}

int ExchangeDiversionRows::MergedType(int current, int kind, bool active) {
  if (kind < 0 || kind >= kKinds) return current;
  int c = current >= 0 && current < kTypes ? current : 0;
  return active ? kActive[c][kind] : kInactive[c][kind];
}

ExchangeDiversionRows ExchangeDiversionRows::Merge(const ExchangeDiversionRows& rows,
                                                   const ExchangeDiversionEntry& report) {
  ExchangeDiversionRows merged = rows;
  if (report.kind >= kKinds) return merged;
  const std::string msn = report.msn.empty() ? AllMsnsText() : report.msn;
  const bool active = !report.destination.empty();
  auto row = std::find_if(merged.rows.begin(), merged.rows.end(),
                          [&](const Row& r) { return r.msn == msn; });
  if (row != merged.rows.end()) {
    row->type = MergedType(row->type, report.kind, active);
    return merged;
  }
  row = std::find_if(merged.rows.begin(), merged.rows.end(),
                     [](const Row& r) { return r.msn.empty(); });
  if (row == merged.rows.end()) return merged;  // no free row: the report is dropped
  if (active) {
    row->msn = msn;
    row->destination = report.destination;
    row->type = kNewRowType[report.kind];
  } else {
    row->type = 0;
  }
  return merged;
}

void ExchangeDiversionRows::Clear() {
  rows.fill(Row{});
}

void ExchangeDiversionRows::Show(const CSettings& settings) {
  Clear();
  if (!settings.ExtServedNumber[0].empty()) {
    for (int i = 0; i < kRows; ++i) {
      if (settings.ExtDivertNumber[i].empty() || settings.ExtDivertType[i] == 0) break;
      rows[i].msn = settings.ExtServedNumber[i];
      rows[i].destination =
          ShownEmpty(settings.ExtDivertNumber[i]) ? std::string() : settings.ExtDivertNumber[i];
      rows[i].type = ItemOf(settings.ExtDivertType[i]);
    }
    return;
  }
  rows[0].msn = AllMsnsText();
  rows[0].type = ItemOf(settings.ExtDivertType[0]);
  const bool off = settings.ExtDivertType[0] == 0 || settings.ExtDivertType[0] == kStoredOff;
  rows[0].destination = off ? std::string() : settings.ExtDivertNumber[0];
}

int ExchangeDiversionRows::WriteInto(CSettings& settings) const {
  settings.ExtServedNumber.fill({});
  settings.ExtDivertNumber.fill({});
  settings.ExtDivertType.fill(0);
  // An entry keeps the selected item; none selected is stored as -1.
  auto typeOf = [](const Row& row) {
    return row.destination.empty() ? 0u : static_cast<std::uint32_t>(row.type);
  };
  const std::string all = AllMsnsText();
  auto allRow =
      std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.msn == all; });
  if (allRow != rows.end()) {
    settings.ExtDivertNumber[0] = allRow->destination;
    settings.ExtDivertType[0] = typeOf(*allRow);
    return 1;
  }
  int kept = 0;
  for (const Row& row : rows) {
    if (row.msn.empty()) continue;
    settings.ExtServedNumber[kept] = row.msn;
    settings.ExtDivertNumber[kept] = row.destination;
    settings.ExtDivertType[kept] = typeOf(row);
    ++kept;
  }
  return kept;
}

}  // namespace lumo
