#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/msn_table.h"

namespace lumo {

class RegistryStore;

// The screen the main window's position is kept inside (its size in pixels).
struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The main window's rectangle on the screen without the desktop's frame
// (whose size is the desktop's own). right and bottom 0: no size is known.
struct WindowRectangle {
  std::int32_t left = 10;
  std::int32_t top = 10;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const WindowRectangle&) const = default;
};

// Bits of CSettings::Flags (the preferences page).
inline constexpr std::uint32_t kFlagAutoPortSearch = 0x01;
inline constexpr std::uint32_t kFlagCallNotification = 0x02;
inline constexpr std::uint32_t kFlagShowCallerName = 0x04;
inline constexpr std::uint32_t kFlagNotificationWindow = 0x08;
inline constexpr std::uint32_t kFlagTooltips = 0x10;
inline constexpr std::uint32_t kFlagKeepStatusReport = 0x20;

// The registry sections, in the order of their key path strings.
enum class SettingsSection {
  kGeneral,
  kFiles,
  kCtrlGeneral,
  kMsn,
  kDiversion,
  kVersion,
  kCharges,
  kLcr,  // named only: nothing is read or written there
  kCtrlMisc
};

// Everything the program keeps between runs: preferences, data file paths, the
// last known configuration of the telephone system and its version data. The
// field names are the registry value names. Per-extension arrays are indexed 0
// to 3 for extensions 1 to 4. Texts are UTF-8 (Windows-1252 in the registry).
//
// The live instance is loaded once at start (LoadAll) and saved once at the
// end (SaveAll); transfers to and from the telephone system use instances with
// the constructor's defaults as plain containers.
class CSettings {
 public:
  CSettings();

  // Loads the sections General, Files, CtrlGeneral, MSN, Diversion, CtrlMisc,
  // Versión, Charges; true only when every section key was there. A missing
  // section keeps its current values. "WindowRect" is kept inside the screen.
  bool LoadAll(const RegistryStore& registry, ScreenSize screen);
  // Saves the same sections in the same order, creating missing section keys;
  // values of a section key that are not settings are left as they are.
  bool SaveAll(RegistryStore& registry) const;

  bool LoadGeneral(const RegistryStore& registry, ScreenSize screen);
  bool LoadFiles(const RegistryStore& registry);
  bool LoadCtrlGeneral(const RegistryStore& registry);
  bool LoadMsn(const RegistryStore& registry);
  bool LoadDiversion(const RegistryStore& registry);
  bool LoadCtrlMisc(const RegistryStore& registry);
  bool LoadVersion(const RegistryStore& registry);
  bool LoadCharges(const RegistryStore& registry);

  bool SaveGeneral(RegistryStore& registry) const;
  bool SaveFiles(RegistryStore& registry) const;
  bool SaveCtrlGeneral(RegistryStore& registry) const;
  bool SaveMsn(RegistryStore& registry) const;
  bool SaveDiversion(RegistryStore& registry) const;
  bool SaveCtrlMisc(RegistryStore& registry) const;
  bool SaveVersion(RegistryStore& registry) const;
  bool SaveCharges(RegistryStore& registry) const;

  // "HKEY_USERS\" followed by the section's key path string.
  static std::string SectionKeyPath(SettingsSection section);

  // "ChargeUnit" in the registry: the price in units of 0.0001.
  static float ChargeUnitFromRegistry(std::uint32_t stored);
  static std::uint32_t ChargeUnitToRegistry(float price);

  bool operator==(const CSettings&) const = default;

  std::uint32_t Gzz = 0;
  std::int32_t StdProvider = -1;
  // A link from another program (tel:, callto:) asks before it dials unless
  // this is 0. A value of its own, not a Flags bit: the bits are the
  // preferences page's and keep their meaning for other readers of the key.
  std::uint32_t AskBeforeLinkDial = 1;
  std::uint32_t ActiveSlot = 0;
  WindowRectangle WindowRect;
  std::uint32_t Flags = 0;
  std::array<std::string, 4> IntGvName;
  std::array<std::string, 4> IntSurname;
  std::array<std::string, 5> LastDialNum;
  std::string StdDialling;
  std::string AddressFile;
  std::string ChargeExportFile;
  std::string ChargeFile;
  std::string DefPath;
  std::string HotDialFile;
  std::string IncomingCallFile;
  std::string ProtocolFile;
  std::string ProviderFile;
  std::string UpdateFile;
  std::array<std::uint32_t, 4> CallWaitingTone{};
  std::array<std::uint32_t, 4> CLIP{};
  std::array<std::uint32_t, 4> CLIR{};
  std::array<std::uint32_t, 4> COLP{};
  std::array<std::uint32_t, 4> COLR{};
  std::array<std::uint32_t, 4> PreferedDialtones{1, 1, 1, 1};
  std::array<std::uint32_t, 4> RingCircuit{1, 1, 1, 1};
  std::uint32_t Port = 2;
  CMsnTable Msns{4};
  std::array<std::uint32_t, 4> DivertType{255, 255, 255, 255};
  std::array<std::uint32_t, 10> ExtDivertType{};
  std::array<std::string, 4> DivertNumber;
  std::array<std::string, 10> ExtDivertNumber;
  std::array<std::string, 10> ExtServedNumber;
  std::uint8_t CallWaitingToneType = 0;
  std::uint8_t RingSignalType = 1;
  std::uint8_t FlashType = 0;
  std::array<std::uint32_t, 4> CIPMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  std::array<std::uint32_t, 4> CIPValue{0x1000, 0x1000, 0x1000, 0x1000};
  // No default is given for RingAllowed; zero, like every other kept value.
  std::array<std::uint8_t, 4> RingAllowed{};
  std::string TimeSyncNumber;
  std::string Controller;
  std::string LastUpdate;
  std::string UpdateType;
  std::string Version;
  std::string VersionDate;
  std::array<std::uint32_t, 4> ChargeAccount{};
  std::array<std::uint32_t, 4> ChargeDuration{};
  float ChargeUnit = 0.12f;
  // Incoming calls are also told as a notification of the desktop. Kept in
  // the value "DesktopNotification" (REG_DWORD, 0 off) of the General section,
  // apart from the bits of Flags, and written only once it was turned off or
  // is there already: a settings file without it stays as it is.
  bool DesktopNotification = true;
  static constexpr const char* kDesktopNotificationValue = "DesktopNotification";
};

}  // namespace lumo
