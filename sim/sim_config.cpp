/*
 * Keeps the configuration as raw byte tables, reads and writes text fields in them at computed
 * offsets, and turns the whole into one flat image and back. The accessors check their indices
 * first: a read out of range gives an empty text or mode 255, a write does nothing. The image
 * carries no tags or lengths, so writing and reading it must go through the tables in the same
 * order.
 */
#include "sim/sim_config.h"

#include <algorithm>
#include <cstring>

#include "sim/byte_fields.h"

namespace lumo::sim {

namespace {

template <std::size_t N>
void Append(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, N>& table) {
  out.insert(out.end(), table.begin(), table.end());
}

// Moves the caller's pointer past the table without knowing where the image ends, so the total
// length must be checked before the first call.
template <std::size_t N>
void Take(const std::uint8_t*& from, std::array<std::uint8_t, N>& table) {
  std::memcpy(table.data(), from, N);
  from += N;
}

bool ValidSlot(int extension, int slot) {
  return extension >= 0 && extension < 4 && slot >= 0 && slot < 3;
}

}  // namespace

SimConfig SimConfig::Factory() {
  SimConfig config;
  config.externalLines.fill(1);
  config.groupCall.fill(1);
  // Inverted arrays: CLIP on (0), CLIR off (1), COLP off (1); COLR off (0).
  std::fill(config.clipClir.begin() + 4, config.clipClir.begin() + 12, 1);
  config.speedDials.fill(0xFF);
  for (std::size_t e = 0; e < 4; ++e) config.diversions[e * kDiversionEntry] = 255;
  return config;
}

std::string SimConfig::Msn(int extension, int slot) const {
  if (!ValidSlot(extension, slot)) return {};
  // Extension index 2, slot 1 starts at 60 * 2 + 20 = 140.
  return GetText(&msns[60 * extension + kMsnWidth * slot], kMsnWidth);
}

void SimConfig::SetMsn(int extension, int slot, const std::string& number) {
  if (!ValidSlot(extension, slot)) return;
  PutText(&msns[60 * extension + kMsnWidth * slot], kMsnWidth, number);
}

std::string SimConfig::SpeedDial(int index) const {
  if (index < 0 || index >= static_cast<int>(kSpeedDialCount)) return {};
  const std::uint8_t* entry = &speedDials[kSpeedDialWidth * index];
  // The first byte alone decides; an erased entry holds no text to decode.
  if (entry[0] == 0xFF) return {};
  return GetText(entry, kSpeedDialWidth);
}

void SimConfig::SetSpeedDial(int index, const std::string& number) {
  if (index < 0 || index >= static_cast<int>(kSpeedDialCount)) return;
  std::uint8_t* entry = &speedDials[kSpeedDialWidth * index];
  // Erasing all 20 bytes makes the entry equal to the factory state again, also for operator==.
  if (number.empty()) {
    std::memset(entry, 0xFF, kSpeedDialWidth);
  } else {
    PutText(entry, kSpeedDialWidth, number);
  }
}

std::uint8_t SimConfig::DiversionMode(int extension) const {
  if (extension < 0 || extension >= 4) return 255;
  return diversions[kDiversionEntry * extension];
}

std::string SimConfig::DiversionNumber(int extension) const {
  if (extension < 0 || extension >= 4) return {};
  // The number follows the mode byte: for extension index 2 the mode is at 42 and the number at 43
  // to 62.
  return GetText(&diversions[kDiversionEntry * extension + 1], kDiversionEntry - 1);
}

std::vector<std::uint8_t> SimConfig::Image() const {
  std::vector<std::uint8_t> image;
  image.reserve(kImageSize);
  Append(image, msns);
  Append(image, externalLines);
  Append(image, callWaitingSuppression);
  Append(image, groupCall);
  Append(image, clipClir);
  Append(image, speedDials);
  Append(image, diversions);
  return image;
}

std::optional<SimConfig> SimConfig::FromImage(const std::uint8_t* bytes, std::size_t length) {
  // Only the exact size is accepted; the values in the tables are taken over unchecked.
  if (bytes == nullptr || length != kImageSize) return std::nullopt;
  SimConfig config;
  const std::uint8_t* from = bytes;
  Take(from, config.msns);
  Take(from, config.externalLines);
  Take(from, config.callWaitingSuppression);
  Take(from, config.groupCall);
  Take(from, config.clipClir);
  Take(from, config.speedDials);
  Take(from, config.diversions);
  return config;
}

}  // namespace lumo::sim
