#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

#include "platform/registry/registry_store.h"
#include "resources/string_table.h"
#include "settings/number_text.h"

namespace lumo {

namespace {

// How the name of a registry value selects a field.
enum class Naming {
  kExact,     // the name itself, compared with case
  kIndexed,   // the name followed by one index character "0".."9"
  kMsnNumber  // "%02d": slot n mod 3 of extension n div 3
};

// The field a value goes to; the type of the reference fixes the conversion.
struct WideBytes {  // bytes of n, each widened to a 32-bit element
  std::span<std::uint32_t> elements;
};
struct ChargeUnitPrice {
  float* price;
};
using FieldRef = std::variant<std::span<std::string>,    // REG_SZ
                              std::span<std::uint32_t>,  // REG_DWORD
                              std::span<std::int32_t>,   // REG_DWORD, signed
                              WideBytes,                 // REG_BINARY
                              std::span<std::uint8_t>,   // REG_BINARY
                              WindowRectangle*,          // REG_SZ "%d,%d"
                              ChargeUnitPrice,           // REG_DWORD of 0.0001 units
                              CMsnTable*>;               // REG_SZ per slot

struct Binding {
  SettingsSection section;
  std::string_view name;
  Naming naming;
  FieldRef (*field)(CSettings&);
};

// The field reference for a member; the member's type selects the conversion.
FieldRef RefTo(std::string& text) {
  return std::span(&text, 1);
}
template <std::size_t N>
FieldRef RefTo(std::array<std::string, N>& texts) {
  return std::span<std::string>(texts);
}
FieldRef RefTo(std::uint32_t& number) {
  return std::span(&number, 1);
}
template <std::size_t N>
FieldRef RefTo(std::array<std::uint32_t, N>& numbers) {
  return std::span<std::uint32_t>(numbers);
}
FieldRef RefTo(std::int32_t& number) {
  return std::span(&number, 1);
}
FieldRef RefTo(std::uint8_t& byte) {
  return std::span(&byte, 1);
}
template <std::size_t N>
FieldRef RefTo(std::array<std::uint8_t, N>& bytes) {
  return std::span<std::uint8_t>(bytes);
}
FieldRef RefTo(WindowRectangle& rect) {
  return &rect;
}
FieldRef RefTo(float& price) {
  return ChargeUnitPrice{&price};
}
FieldRef RefTo(CMsnTable& table) {
  return &table;
}

template <auto Member>
FieldRef Field(CSettings& settings) {
  return RefTo(settings.*Member);
}

// A 32-bit array kept as REG_BINARY, one byte per element.
template <auto Member>
FieldRef ByteField(CSettings& settings) {
  return WideBytes{settings.*Member};
}

using S = SettingsSection;
using N = Naming;
using C = CSettings;

// The registry layout: every settings value of every section, in the order
// the sections write them.
const Binding kLayout[] = {
    {S::kGeneral, "IntGvName", N::kIndexed, Field<&C::IntGvName>},
    {S::kGeneral, "IntSurname", N::kIndexed, Field<&C::IntSurname>},
    {S::kGeneral, "LastDialNum", N::kIndexed, Field<&C::LastDialNum>},
    {S::kGeneral, "StdDialling", N::kExact, Field<&C::StdDialling>},
    {S::kGeneral, "WindowRect", N::kExact, Field<&C::WindowRect>},
    {S::kGeneral, "ActiveSlot", N::kExact, Field<&C::ActiveSlot>},
    {S::kGeneral, "Flags", N::kExact, Field<&C::Flags>},
    {S::kGeneral, "Gzz", N::kExact, Field<&C::Gzz>},
    {S::kGeneral, "StdProvider", N::kExact, Field<&C::StdProvider>},
    {S::kGeneral, "AskBeforeLinkDial", N::kExact, Field<&C::AskBeforeLinkDial>},

    {S::kFiles, "AddressFile", N::kExact, Field<&C::AddressFile>},
    {S::kFiles, "ChargeFile", N::kExact, Field<&C::ChargeFile>},
    {S::kFiles, "ChargeExportFile", N::kExact, Field<&C::ChargeExportFile>},
    {S::kFiles, "DefPath", N::kExact, Field<&C::DefPath>},
    {S::kFiles, "HotDialFile", N::kExact, Field<&C::HotDialFile>},
    {S::kFiles, "IncomingCallFile", N::kExact, Field<&C::IncomingCallFile>},
    {S::kFiles, "ProtocolFile", N::kExact, Field<&C::ProtocolFile>},
    {S::kFiles, "ProviderFile", N::kExact, Field<&C::ProviderFile>},
    {S::kFiles, "UpdateFile", N::kExact, Field<&C::UpdateFile>},

    {S::kCtrlGeneral, "CLIP", N::kExact, ByteField<&C::CLIP>},
    {S::kCtrlGeneral, "CLIR", N::kExact, ByteField<&C::CLIR>},
    {S::kCtrlGeneral, "COLP", N::kExact, ByteField<&C::COLP>},
    {S::kCtrlGeneral, "COLR", N::kExact, ByteField<&C::COLR>},
    {S::kCtrlGeneral, "CallWaitingTone", N::kExact, ByteField<&C::CallWaitingTone>},
    {S::kCtrlGeneral, "PreferedDialtones", N::kExact, ByteField<&C::PreferedDialtones>},
    {S::kCtrlGeneral, "RingCircuit", N::kExact, ByteField<&C::RingCircuit>},
    {S::kCtrlGeneral, "Port", N::kExact, Field<&C::Port>},

    {S::kMsn, "", N::kMsnNumber, Field<&C::Msns>},

    {S::kDiversion, "DivertType", N::kExact, ByteField<&C::DivertType>},
    {S::kDiversion, "ExtDivertType", N::kExact, ByteField<&C::ExtDivertType>},
    {S::kDiversion, "DivertNumber", N::kIndexed, Field<&C::DivertNumber>},
    {S::kDiversion, "ExtDivertNumber", N::kIndexed, Field<&C::ExtDivertNumber>},
    {S::kDiversion, "ExtServedNumber", N::kIndexed, Field<&C::ExtServedNumber>},

    {S::kCtrlMisc, "CallWaitingToneType", N::kExact, Field<&C::CallWaitingToneType>},
    {S::kCtrlMisc, "RingSignalType", N::kExact, Field<&C::RingSignalType>},
    {S::kCtrlMisc, "FlashType", N::kExact, Field<&C::FlashType>},
    {S::kCtrlMisc, "RingAllowed", N::kExact, Field<&C::RingAllowed>},
    {S::kCtrlMisc, "TimeSyncNumber", N::kExact, Field<&C::TimeSyncNumber>},
    {S::kCtrlMisc, "CIPMask", N::kIndexed, Field<&C::CIPMask>},
    {S::kCtrlMisc, "CIPValue", N::kIndexed, Field<&C::CIPValue>},

    {S::kVersion, "Controller", N::kExact, Field<&C::Controller>},
    {S::kVersion, "LastUpdate", N::kExact, Field<&C::LastUpdate>},
    {S::kVersion, "UpdateType", N::kExact, Field<&C::UpdateType>},
    {S::kVersion, "Version", N::kExact, Field<&C::Version>},
    {S::kVersion, "VersionDate", N::kExact, Field<&C::VersionDate>},

    {S::kCharges, "ChargeAccount", N::kIndexed, Field<&C::ChargeAccount>},
    {S::kCharges, "ChargeDuration", N::kIndexed, Field<&C::ChargeDuration>},
    {S::kCharges, "ChargeUnit", N::kExact, Field<&C::ChargeUnit>},
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::size_t ElementCount(const FieldRef& field) {
  return std::visit(Overloaded{[](const WideBytes& b) { return b.elements.size(); },
                               [](const auto& span) -> std::size_t {
                                 if constexpr (requires { span.size(); }) {
                                   return span.size();
                                 } else {
                                   return 1;
                                 }
                               }},
                    field);
}

// The element a value name selects, or -1 when the name is not this binding's.
int MatchName(const Binding& binding, std::string_view name, std::size_t elements) {
  switch (binding.naming) {
    case N::kExact:
      return name == binding.name ? 0 : -1;
    case N::kIndexed: {
      // Only the one character after the prefix counts; what follows it is not looked at.
      if (name.size() <= binding.name.size() ||
          name.substr(0, binding.name.size()) != binding.name) {
        return -1;
      }
      int index = name[binding.name.size()] - '0';
      return index >= 0 && index <= 9 && static_cast<std::size_t>(index) < elements ? index : -1;
    }
    case N::kMsnNumber: {
      if (name.size() < 2 || name[1] < '0' || name[1] > '9') return -1;
      std::int32_t number = LeadingInteger(name);
      return number >= 0 && number < 12 ? number : -1;
    }
  }
  return -1;
}

std::int32_t Clamp(std::int32_t value, std::int32_t high) {
  return std::clamp(value, 0, std::max<std::int32_t>(high, 0));
}

// "x,y" gives the position; "x,y,right,bottom" also the size, which stays
// with the window when the position is moved onto the screen. A size that is
// not positive is no size; one larger than the screen is cut to the screen.
void LoadWindowRect(WindowRectangle& rect, const std::string& text, ScreenSize screen) {
  std::array<std::int64_t, 4> numbers{};
  std::size_t found = 0;
  std::size_t at = 0;
  while (found < numbers.size()) {
    numbers[found++] = LeadingInteger(std::string_view(text).substr(at));
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  rect.left = Clamp(static_cast<std::int32_t>(numbers[0]), screen.width);
  rect.top = Clamp(static_cast<std::int32_t>(numbers[1]), screen.height);
  const std::int64_t width = numbers[2] - numbers[0];
  const std::int64_t height = numbers[3] - numbers[1];
  if (found < 4 || width <= 0 || height <= 0) {
    rect.right = 0;
    rect.bottom = 0;
    return;
  }
  auto cut = [](std::int64_t size, std::int32_t screenSize) {
    return static_cast<std::int32_t>(screenSize > 0 ? std::min<std::int64_t>(size, screenSize)
                                                    : std::min<std::int64_t>(size, 1 << 16));
  };
  rect.right = rect.left + cut(width, screen.width);
  rect.bottom = rect.top + cut(height, screen.height);
}

// Value types are not examined: each field takes the bytes it needs; bytes the
// value does not have count as zero.
void LoadValue(const FieldRef& field, std::size_t index, const RegistryValue& value,
               ScreenSize screen) {
  auto byteAt = [&](std::size_t i) -> std::uint8_t {
    return i < value.data.size() ? value.data[i] : 0;
  };
  std::visit(Overloaded{
                 [&](std::span<std::string> texts) { texts[index] = value.TextUtf8(); },
                 [&](std::span<std::uint32_t> numbers) { numbers[index] = value.FirstDword(); },
                 [&](std::span<std::int32_t> numbers) {
                   numbers[index] = static_cast<std::int32_t>(value.FirstDword());
                 },
                 [&](WideBytes bytes) {
                   for (std::size_t i = 0; i < bytes.elements.size(); ++i)
                     bytes.elements[i] = byteAt(i);
                 },
                 [&](std::span<std::uint8_t> bytes) {
                   for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = byteAt(i);
                 },
                 [&](WindowRectangle* rect) { LoadWindowRect(*rect, value.TextUtf8(), screen); },
                 [&](ChargeUnitPrice unit) {
                   *unit.price = CSettings::ChargeUnitFromRegistry(value.FirstDword());
                 },
                 [&](CMsnTable* table) {
                   table->SetMsn(index / CMsnTable::kSlots, index % CMsnTable::kSlots,
                                 value.TextUtf8());
                 },
             },
             field);
}

std::string Decimal(std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string ValueName(const Binding& binding, std::size_t index) {
  switch (binding.naming) {
    case N::kExact:
      return std::string(binding.name);
    case N::kIndexed:
      return std::string(binding.name) + Decimal(static_cast<std::int64_t>(index));
    case N::kMsnNumber:
      return (index < 10 ? "0" : "") + Decimal(static_cast<std::int64_t>(index));
  }
  return {};
}

// The low byte of each element.
template <typename T>
std::vector<std::uint8_t> LowBytes(std::span<T> elements) {
  std::vector<std::uint8_t> bytes;
  for (T element : elements) bytes.push_back(static_cast<std::uint8_t>(element & 0xFF));
  return bytes;
}

// Values are found again by the exact spelling of their names, while the
// registry matches names without case: a value spelled otherwise ("flags", in a
// hand-edited file) takes the program's spelling, or what is saved into it would
// never be read back.
void SaveBinding(const Binding& binding, const FieldRef& field, RegistryKey& key) {
  auto text = [&](std::string_view name, std::string_view value) {
    key.SetRespelled(RegistryValue::String(name, value));
  };
  auto dword = [&](std::string_view name, std::uint32_t value) {
    key.SetRespelled(RegistryValue::Dword(name, value));
  };
  auto binary = [&](std::vector<std::uint8_t> bytes) {
    key.SetRespelled(RegistryValue::Binary(binding.name, std::move(bytes)));
  };
  std::visit(Overloaded{
                 [&](std::span<std::string> texts) {
                   for (std::size_t i = 0; i < texts.size(); ++i)
                     text(ValueName(binding, i), texts[i]);
                 },
                 [&](std::span<std::uint32_t> numbers) {
                   for (std::size_t i = 0; i < numbers.size(); ++i)
                     dword(ValueName(binding, i), numbers[i]);
                 },
                 [&](std::span<std::int32_t> numbers) {
                   for (std::size_t i = 0; i < numbers.size(); ++i) {
                     dword(ValueName(binding, i), static_cast<std::uint32_t>(numbers[i]));
                   }
                 },
                 [&](WideBytes bytes) { binary(LowBytes(bytes.elements)); },
                 [&](std::span<std::uint8_t> bytes) { binary(LowBytes(bytes)); },
                 [&](WindowRectangle* rect) {
                   // Without a size the text is the position alone, as older
                   // readers of the key expect; they read a size as extra.
                   std::string place = Decimal(rect->left) + "," + Decimal(rect->top);
                   if (rect->right > rect->left && rect->bottom > rect->top) {
                     place += "," + Decimal(rect->right) + "," + Decimal(rect->bottom);
                   }
                   text(binding.name, place);
                 },
                 [&](ChargeUnitPrice unit) {
                   dword(binding.name, CSettings::ChargeUnitToRegistry(*unit.price));
                 },
                 [&](CMsnTable* table) {
                   for (std::size_t n = 0; n < table->Count() * CMsnTable::kSlots; ++n) {
                     text(ValueName(binding, n),
                          table->GetMsn(n / CMsnTable::kSlots, n % CMsnTable::kSlots));
                   }
                 },
             },
             field);
}

bool LoadSection(CSettings& settings, const RegistryStore& registry, SettingsSection section,
                 ScreenSize screen) {
  const RegistryKey* key = registry.FindKey(CSettings::SectionKeyPath(section));
  if (!key) return false;
  for (std::size_t i = 0; const RegistryValue* value = key->ValueAt(i); ++i) {
    for (const Binding& binding : kLayout) {
      if (binding.section != section) continue;
      FieldRef field = binding.field(settings);
      int index = MatchName(binding, value->name, ElementCount(field));
      if (index < 0) continue;
      LoadValue(field, static_cast<std::size_t>(index), *value, screen);
      break;
    }
  }
  return true;
}

// The store as described only opened the section keys; a missing one is
// created here, so that a first run (or a new section) is saved too.
bool SaveSection(const CSettings& settings, RegistryStore& registry, SettingsSection section) {
  RegistryKey* key = registry.CreateKey(CSettings::SectionKeyPath(section));
  if (!key) return false;
  // The field references are only read here.
  CSettings& source = const_cast<CSettings&>(settings);
  for (const Binding& binding : kLayout) {
    if (binding.section == section) SaveBinding(binding, binding.field(source), *key);
  }
  return true;
}

// The price's shortest decimal form, the one the user wrote and saw.
std::string ShortestDecimal(float price) {
  char buffer[128];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, price, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The key path of each section, in the order of SettingsSection.
constexpr StringId kSectionKeys[] = {
    StringId::kRegistryKeyGeneral,     StringId::kRegistryKeyFiles,
    StringId::kRegistryKeyCtrlGeneral, StringId::kRegistryKeyMsn,
    StringId::kRegistryKeyDiversion,   StringId::kRegistryKeyVersion,
    StringId::kRegistryKeyCharges,     StringId::kRegistryKeyLcr,
    StringId::kRegistryKeyCtrlMisc,
};

}  // namespace

CSettings::CSettings()
    : StdDialling(LoadString(StringId::kDefaultStdDialling)),
      AddressFile(LoadString(StringId::kDefaultAddressFile)),
      ChargeExportFile(LoadString(StringId::kDefaultChargeExportFile)),
      ChargeFile(LoadString(StringId::kDefaultChargeFile)),
      DefPath(LoadString(StringId::kDefaultDefPath)),
      HotDialFile(LoadString(StringId::kDefaultHotDialFile)),
      IncomingCallFile(LoadString(StringId::kDefaultIncomingCallFile)),
      ProtocolFile(LoadString(StringId::kDefaultProtocolFile)),
      ProviderFile(LoadString(StringId::kDefaultProviderFile)),
      UpdateFile(LoadString(StringId::kDefaultUpdateFile)),
      LastUpdate(LoadString(StringId::kDefaultLastUpdate)),
      Version(LoadString(StringId::kDefaultVersion)),
      VersionDate(LoadString(StringId::kDefaultVersionDate)) {}

std::string CSettings::SectionKeyPath(SettingsSection section) {
  std::string below = LoadString(kSectionKeys[static_cast<std::size_t>(section)]);
  // Without its text the path would name the root key itself: no section there.
  return below.empty() ? std::string() : "HKEY_USERS\\" + below;
}

float CSettings::ChargeUnitFromRegistry(std::uint32_t stored) {
  return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(stored)) * 0.0001);
}

// The smallest whole number of 0.0001 units not below the price. The price is
// taken as the decimal number that the float stands for (its shortest exact
// form), not as its binary approximation: 0.12 is held as 0.11999999... and
// 0.061 as 0.0610000007..., and rounding the approximation up would turn
// 0.061 into 0.0611 on every save.
std::uint32_t CSettings::ChargeUnitToRegistry(float price) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  if (std::isnan(price)) return 0;
  if (std::isinf(price))
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(price > 0 ? kMax : kMin));
  std::string text = ShortestDecimal(price);
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
  std::size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  // Far beyond the 32-bit range, and still far from the 64-bit limit.
  constexpr std::int64_t kCap = 1'000'000'000'000;
  std::int64_t units = 0;
  auto addDigit = [&](int digit) { units = std::min(units * 10 + digit, kCap); };
  for (char c : whole) addDigit(c - '0');
  for (std::size_t i = 0; i < 4; ++i) addDigit(i < fraction.size() ? fraction[i] - '0' : 0);
  bool remainder =
      fraction.size() > 4 && fraction.substr(4).find_first_not_of('0') != std::string_view::npos;
  if (!negative && remainder) ++units;  // upwards; for a negative price that is towards zero
  std::int64_t signedUnits = std::clamp(negative ? -units : units, kMin, kMax);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(signedUnits));
}

bool CSettings::LoadGeneral(const RegistryStore& registry, ScreenSize screen) {
  bool found = LoadSection(*this, registry, S::kGeneral, screen);
  // The main window indexes its four extensions with this value.
  if (ActiveSlot > 3) ActiveSlot = 0;
  if (const RegistryKey* key = registry.FindKey(SectionKeyPath(S::kGeneral))) {
    if (const RegistryValue* value = key->Find(kDesktopNotificationValue)) {
      DesktopNotification = value->FirstDword() != 0;
    }
  }
  return found;
}

bool CSettings::LoadFiles(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kFiles, {});
}
bool CSettings::LoadCtrlGeneral(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kCtrlGeneral, {});
}
bool CSettings::LoadMsn(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kMsn, {});
}
bool CSettings::LoadDiversion(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kDiversion, {});
}
bool CSettings::LoadCtrlMisc(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kCtrlMisc, {});
}
bool CSettings::LoadVersion(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kVersion, {});
}
bool CSettings::LoadCharges(const RegistryStore& registry) {
  return LoadSection(*this, registry, S::kCharges, {});
}

bool CSettings::SaveGeneral(RegistryStore& registry) const {
  const bool saved = SaveSection(*this, registry, S::kGeneral);
  if (RegistryKey* key = registry.FindKey(SectionKeyPath(S::kGeneral))) {
    if (!DesktopNotification || key->Find(kDesktopNotificationValue)) {
      key->SetDword(kDesktopNotificationValue, DesktopNotification ? 1 : 0);
    }
  }
  return saved;
}
bool CSettings::SaveFiles(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kFiles);
}
bool CSettings::SaveCtrlGeneral(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kCtrlGeneral);
}
bool CSettings::SaveMsn(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kMsn);
}
bool CSettings::SaveDiversion(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kDiversion);
}
bool CSettings::SaveCtrlMisc(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kCtrlMisc);
}
bool CSettings::SaveVersion(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kVersion);
}
bool CSettings::SaveCharges(RegistryStore& registry) const {
  return SaveSection(*this, registry, S::kCharges);
}

bool CSettings::LoadAll(const RegistryStore& registry, ScreenSize screen) {
  // Every section is attempted, whatever the earlier ones gave.
  bool ok = LoadGeneral(registry, screen);
  ok &= LoadFiles(registry);
  ok &= LoadCtrlGeneral(registry);
  ok &= LoadMsn(registry);
  ok &= LoadDiversion(registry);
  ok &= LoadCtrlMisc(registry);
  ok &= LoadVersion(registry);
  ok &= LoadCharges(registry);
  return ok;
}

bool CSettings::SaveAll(RegistryStore& registry) const {
  bool ok = SaveGeneral(registry);
  ok &= SaveFiles(registry);
  ok &= SaveCtrlGeneral(registry);
  ok &= SaveMsn(registry);
  ok &= SaveDiversion(registry);
  ok &= SaveCtrlMisc(registry);
  ok &= SaveVersion(registry);
  ok &= SaveCharges(registry);
  return ok;
}

}  // namespace lumo
