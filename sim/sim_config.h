#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::sim {

// The configuration the telephone system keeps, each table in the byte layout
// of its read and write commands.
struct SimConfig {
  static constexpr std::size_t kMsnWidth = 20;
  static constexpr std::size_t kSpeedDialWidth = 20;
  static constexpr std::size_t kSpeedDialCount = 40;
  static constexpr std::size_t kDiversionEntry = 21;  // mode byte + 20-character number

  std::array<std::uint8_t, 240> msns{};  // extension e: three 20-byte numbers at 60 e
  std::array<std::uint8_t, 4> externalLines{};
  std::array<std::uint8_t, 4> callWaitingSuppression{};
  std::array<std::uint8_t, 4> groupCall{};
  // Four arrays of four bytes; the device keeps the first three inverted
  // (0 = on), the fourth as it is.
  std::array<std::uint8_t, 16> clipClir{};
  std::array<std::uint8_t, 800> speedDials{};  // 40 x 20 bytes, first byte 0xFF = empty
  std::array<std::uint8_t, 84> diversions{};   // 4 x (mode, 20-byte number)

  // Factory settings: no MSNs, external line and group call on for every
  // extension, call waiting indication not suppressed, CLIP on and CLIR, COLP,
  // COLR off, every speed dial empty (erased, 0xFF), no diversion (mode 255).
  static SimConfig Factory();

  std::string Msn(int extension, int slot) const;
  void SetMsn(int extension, int slot, const std::string& number);
  std::string SpeedDial(int index) const;  // empty for an erased entry
  void SetSpeedDial(int index, const std::string& number);
  std::uint8_t DiversionMode(int extension) const;
  std::string DiversionNumber(int extension) const;

  // The image kept in permanent memory: the tables in the order above.
  static constexpr std::size_t kImageSize = 240 + 4 + 4 + 4 + 16 + 800 + 84;
  std::vector<std::uint8_t> Image() const;
  static std::optional<SimConfig> FromImage(const std::uint8_t* bytes, std::size_t length);

  bool operator==(const SimConfig&) const = default;
};

}  // namespace lumo::sim
