/*
 * Checks how CSettings travels between memory, the registry store and the REGEDIT4 file text. A
 * full export in kExportUtf8 and its counterpart ExpectedFromExport() carry the loading, saving
 * and round-trip tests and must be changed together; LoadOne() puts a single value into an
 * otherwise empty store, so a result can be compared with the defaults. Other tests cover value
 * names, the window position, price rounding, raw bytes of an unexpected type and the text shown
 * for a damaged file. Loading is given a fixed screen size, because it limits the window position.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "platform/code_page.h"
#include "platform/registry/regedit4_reader.h"
#include "platform/registry/regedit4_writer.h"
#include "platform/registry/registry_file.h"
#include "platform/registry/registry_store.h"
#include "settings/registry_problem_text.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {

// A failing comparison shows the settings as the file would hold them.
void PrintTo(const CSettings& settings, std::ostream* out) {
  // GoogleTest finds PrintTo by the namespace of its argument, so it has to stay in lumo beside
  // CSettings and outside the unnamed namespace below. The writer delivers Windows-1252 bytes,
  // which are turned into UTF-8 for the test log.
  RegistryStore store;
  settings.SaveAll(store);
  *out << "\n" << ToUtf8(Regedit4Writer::Write(store), CodePage::Cp1252);
}

namespace {

using S = SettingsSection;

constexpr ScreenSize kScreen{1024, 768};

// The program's registry key as the registry editor exports it: keys in
// alphabetical order, values in the order the program wrote them, plus a key
// and a value the settings do not know.
const char kExportUtf8[] = R"(REGEDIT4

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3]

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\Charges]
"ChargeAccount0"=dword:0000000c
"ChargeAccount1"=dword:00000000
"ChargeAccount2"=dword:00000005
"ChargeAccount3"=dword:00000000
"ChargeDuration0"=dword:00000e10
"ChargeDuration1"=dword:00000000
"ChargeDuration2"=dword:0000003c
"ChargeDuration3"=dword:00000000
"ChargeUnit"=dword:00000262

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\CtrlGeneral]
"CLIP"=hex:01,00,01,00
"CLIR"=hex:00,01,00,00
"COLP"=hex:00,00,00,01
"COLR"=hex:00,00,00,00
"CallWaitingTone"=hex:00,01,00,00
"PreferedDialtones"=hex:01,01,00,01
"RingCircuit"=hex:01,00,01,01
"Port"=dword:00000003

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\CtrlMisc]
"CallWaitingToneType"=hex:00
"RingSignalType"=hex:01
"FlashType"=hex:02
"RingAllowed"=hex:01,01,00,01
"TimeSyncNumber"="0190123"
"CIPMask0"=dword:ffffffff
"CIPMask1"=dword:00001fff
"CIPMask2"=dword:ffffffff
"CIPMask3"=dword:ffffffff
"CIPValue0"=dword:00001000
"CIPValue1"=dword:00000010
"CIPValue2"=dword:00001000
"CIPValue3"=dword:00001000

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\Diversion]
"DivertType"=hex:ff,01,02,ff
"ExtDivertType"=hex:01,00,00,00,00,00,00,00,00,00
"DivertNumber0"=""
"DivertNumber1"="01701234567"
"DivertNumber2"="0301112"
"DivertNumber3"=""
"ExtDivertNumber0"="01709876543"
"ExtDivertNumber1"=""
"ExtDivertNumber2"=""
"ExtDivertNumber3"=""
"ExtDivertNumber4"=""
"ExtDivertNumber5"=""
"ExtDivertNumber6"=""
"ExtDivertNumber7"=""
"ExtDivertNumber8"=""
"ExtDivertNumber9"="099"
"ExtServedNumber0"=""
"ExtServedNumber1"=""
"ExtServedNumber2"=""
"ExtServedNumber3"=""
"ExtServedNumber4"=""
"ExtServedNumber5"=""
"ExtServedNumber6"=""
"ExtServedNumber7"=""
"ExtServedNumber8"=""
"ExtServedNumber9"="4711"

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\Files]
"AddressFile"="C:\\Datos\\Lumoadr.dbf"
"ChargeFile"="C:\\LumoCharge.dbf"
"ChargeExportFile"="C:\\Importes.txt"
"DefPath"="C:\\"
"HotDialFile"="C:\\Lumo.hdl"
"IncomingCallFile"="C:\\inccall.dbf"
"ProtocolFile"="C:\\Lumo.txt"
"ProviderFile"="C:\\Provider.txt"
"UpdateFile"="A:\\Lumo.dat"

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\General]
"IntGvName0"="José"
"IntGvName1"="Ana"
"IntGvName2"=""
"IntGvName3"=""
"IntSurname0"="Peña"
"IntSurname1"="Müller \"Jr.\""
"IntSurname2"=""
"IntSurname3"=""
"LastDialNum0"="0301234567"
"LastDialNum1"="112"
"LastDialNum2"=""
"LastDialNum3"=""
"LastDialNum4"=""
"StdDialling"="0911"
"WindowRect"="120,80"
"ActiveSlot"=dword:00000002
"Flags"=dword:0000003e
"Gzz"=dword:00000007
"StdProvider"=dword:ffffffff
"AskBeforeLinkDial"=dword:00000000
"Extra"="not a setting"

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\LCR]
"Provider0"="01019"

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\MSN]
"00"="4711"
"01"="4712"
"02"=""
"03"="0815#"
"04"=""
"05"=""
"06"="12345678901234567890"
"07"=""
"08"=""
"09"=""
"10"=""
"11"="99"

[HKEY_USERS\.Default\Software\ZEB\Lumo Config\1.3\Versión]
"Controller"="LUMO-A"
"LastUpdate"="12.03.1999"
"UpdateType"="Capi"
"Version"="2.05"
"VersionDate"="01.02.1999"

[HKEY_LOCAL_MACHINE\Software\ZEB\Lumo Config\1.3\Com-Modes]
"X.75"=""

)";

// The file as it lies on disk: Windows-1252, CR LF.
std::string ExportFile() {
  // The literal has bare line feeds, so a carriage return goes in before each one. Converting
  // afterwards turns two-byte letters such as é into one byte; CR and LF are the same in both
  // encodings.
  std::string text;
  for (char c : std::string(kExportUtf8)) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  return FromUtf8(text, CodePage::Cp1252);
}

// Starts from the defaults, so a field missing here is expected to have its default in the export
// as well, as ChargeFile and CIPMask[0] do. The unknown value Extra and the LCR key leave no trace
// in the result.
CSettings ExpectedFromExport() {
  CSettings s;
  s.IntGvName = {"José", "Ana", "", ""};
  s.IntSurname = {"Peña", "Müller \"Jr.\"", "", ""};
  s.LastDialNum = {"0301234567", "112", "", "", ""};
  s.StdDialling = "0911";
  s.WindowRect.left = 120;
  s.WindowRect.top = 80;
  s.ActiveSlot = 2;
  s.Flags = 0x3E;
  s.Gzz = 7;
  s.StdProvider = -1;
  s.AskBeforeLinkDial = 0;
  s.AddressFile = "C:\\Datos\\Lumoadr.dbf";
  s.UpdateFile = "A:\\Lumo.dat";
  s.CLIP = {1, 0, 1, 0};
  s.CLIR = {0, 1, 0, 0};
  s.COLP = {0, 0, 0, 1};
  s.CallWaitingTone = {0, 1, 0, 0};
  s.PreferedDialtones = {1, 1, 0, 1};
  s.RingCircuit = {1, 0, 1, 1};
  s.Port = 3;
  s.Msns.SetMsn(0, 0, "4711");
  s.Msns.SetMsn(0, 1, "4712");
  // MSN value names count through the slots, three per extension: "03" is extension 1, slot 0,
  // "06" is extension 2, slot 0, and "11" is extension 3, slot 2.
  s.Msns.SetMsn(1, 0, "0815#");
  s.Msns.SetMsn(2, 0, "12345678901234567890");
  s.Msns.SetMsn(3, 2, "99");
  s.DivertType = {255, 1, 2, 255};
  s.ExtDivertType = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  s.DivertNumber = {"", "01701234567", "0301112", ""};
  s.ExtDivertNumber[0] = "01709876543";
  s.ExtDivertNumber[9] = "099";
  s.ExtServedNumber[9] = "4711";
  s.RingSignalType = 1;
  s.FlashType = 2;
  s.RingAllowed = {1, 1, 0, 1};
  s.TimeSyncNumber = "0190123";
  s.CIPMask[1] = 0x1FFF;
  s.CIPValue[1] = 0x10;
  s.Controller = "LUMO-A";
  s.LastUpdate = "12.03.1999";
  s.UpdateType = "Capi";
  s.Version = "2.05";
  s.VersionDate = "01.02.1999";
  s.ChargeAccount = {12, 0, 5, 0};
  // Hexadecimal in the export: 0xe10 = 3600 and 0x3c = 60. Likewise 0x262 = 610 ten-thousandths
  // for ChargeUnit below, hence 0.061.
  s.ChargeDuration = {3600, 0, 60, 0};
  s.ChargeUnit = 0.061f;
  return s;
}

RegistryStore StoreFrom(const std::string& text) {
  RegistryStore store;
  // ASSERT_TRUE returns without a value and would not compile in a function that returns a store.
  // After a failed read the calling test therefore runs on with whatever was read.
  EXPECT_TRUE(Regedit4Reader::Read(text, store).Ok());
  return store;
}

TEST(Settings, ConstructorHoldsTheDefaults) {
  CSettings s;
  EXPECT_EQ(s.StdProvider, -1);
  EXPECT_EQ(s.WindowRect, (WindowRectangle{10, 10, 0, 0}));
  EXPECT_EQ(s.StdDialling, "030");
  EXPECT_EQ(s.AddressFile, "C:\\Lumoadr.dbf");
  EXPECT_EQ(s.ChargeExportFile, "C:\\Importes.txt");
  EXPECT_EQ(s.ChargeFile, "C:\\LumoCharge.dbf");
  EXPECT_EQ(s.DefPath, "C:\\");
  EXPECT_EQ(s.HotDialFile, "C:\\Lumo.hdl");
  EXPECT_EQ(s.IncomingCallFile, "C:\\inccall.dbf");
  EXPECT_EQ(s.ProtocolFile, "C:\\Lumo.txt");
  EXPECT_EQ(s.ProviderFile, "C:\\Provider.txt");
  EXPECT_EQ(s.UpdateFile, "C:\\Lumo.dat");
  EXPECT_EQ(s.LastUpdate, "Desconocido.");
  EXPECT_EQ(s.Version, "Versión desconocida.");
  EXPECT_EQ(s.VersionDate, "Desconocido.");
  EXPECT_EQ(s.PreferedDialtones, (std::array<std::uint32_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(s.RingCircuit, (std::array<std::uint32_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(s.DivertType, (std::array<std::uint32_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(s.CIPMask[3], 0xFFFFFFFFu);
  EXPECT_EQ(s.CIPValue[0], 0x1000u);
  EXPECT_EQ(s.RingSignalType, 1);
  EXPECT_EQ(s.Port, 2u);
  EXPECT_EQ(s.Msns.Count(), 4u);
  EXPECT_FLOAT_EQ(s.ChargeUnit, 0.12f);
}

TEST(Settings, AnExportedKeyLoadsIntoEveryField) {
  RegistryStore store = StoreFrom(ExportFile());
  CSettings s;
  EXPECT_TRUE(s.LoadAll(store, kScreen));
  EXPECT_EQ(s, ExpectedFromExport());
  EXPECT_EQ(s.Msns.GetMsn(2, 0), "12345678901234567890");
  EXPECT_TRUE(s.Msns.IsOutgoingOnly(1));
}

// The comparison is byte for byte, so saving has to overwrite values where they stand: key order,
// value order, the unknown Extra, the LCR key and Com-Modes must all survive. It also needs
// WindowRect without a size to be written as two numbers and the price to come back as 0x262.
TEST(Settings, SavingAnExportedKeyBackGivesTheSameFile) {
  const std::string file = ExportFile();
  RegistryStore store = StoreFrom(file);
  CSettings s;
  s.LoadAll(store, kScreen);
  EXPECT_TRUE(s.SaveAll(store));
  EXPECT_EQ(Regedit4Writer::Write(store), file);
}

TEST(Settings, SavingIntoAnEmptyRegistryWritesEverySectionButLcr) {
  RegistryStore store;
  const CSettings original = ExpectedFromExport();
  EXPECT_TRUE(original.SaveAll(store));
  // Array entries count singly. kGeneral has 4 + 4 + 5 name and dial entries, two more texts and
  // five DWORDs, giving 20; kDiversion has two byte arrays and 4 + 10 + 10 numbers, giving 26. A
  // setting added to a section changes its count here.
  const std::pair<S, std::size_t> counts[] = {
      {S::kGeneral, 20},   {S::kFiles, 9},     {S::kCtrlGeneral, 8}, {S::kMsn, 12},
      {S::kDiversion, 26}, {S::kCtrlMisc, 13}, {S::kVersion, 5},     {S::kCharges, 9}};
  for (auto [section, count] : counts) {
    const RegistryKey* key = store.FindKey(CSettings::SectionKeyPath(section));
    ASSERT_NE(key, nullptr) << CSettings::SectionKeyPath(section);
    EXPECT_EQ(key->ValueCount(), count) << key->Path();
  }
  EXPECT_EQ(store.KeyCount(), 8u);
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kLcr)), nullptr);
  // RawPath() gives Windows-1252 bytes, where ó is F3. The escape ends before the n because n is
  // no hexadecimal digit; a following letter from a to f would be swallowed.
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kVersion))->RawPath(),
            "HKEY_USERS\\.Default\\Software\\ZEB\\Lumo Config\\1.3\\Versi\xF3n");

  // Types as the layout gives them.
  const RegistryKey* general = store.FindKey(CSettings::SectionKeyPath(S::kGeneral));
  EXPECT_EQ(general->Find("WindowRect")->type, kRegSz);
  EXPECT_EQ(general->Find("WindowRect")->TextUtf8(), "120,80");
  EXPECT_EQ(general->Find("Flags")->type, kRegDword);
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kCtrlMisc))->Find("FlashType")->data,
            std::vector<std::uint8_t>{2});
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kMsn))->ValueAt(11)->name, "11");

  RegistryStore reread = StoreFrom(Regedit4Writer::Write(store));
  CSettings loaded;
  // No LCR key was saved, yet LoadAll() reports success: the absence of that section does not
  // count as missing.
  EXPECT_TRUE(loaded.LoadAll(reread, kScreen));
  EXPECT_EQ(loaded, original);
}

TEST(Settings, MissingSectionsKeepTheirCurrentValues) {
  CSettings s;
  EXPECT_FALSE(s.LoadAll(RegistryStore(), kScreen));
  EXPECT_EQ(s, CSettings());

  RegistryStore onlyPort;
  onlyPort.CreateKey(CSettings::SectionKeyPath(S::kCtrlGeneral))->SetDword("Port", 5);
  onlyPort.CreateKey(CSettings::SectionKeyPath(S::kGeneral));  // present and empty
  CSettings partly;
  // LoadAll() does not stop at a missing section: Port is taken from the one key that has it
  // although the result is false.
  EXPECT_FALSE(partly.LoadAll(onlyPort, kScreen));
  CSettings expected;
  expected.Port = 5;
  EXPECT_EQ(partly, expected);
  // A present key is a success even when it is empty or holds just one value; false is kept for a
  // key that is not there.
  EXPECT_TRUE(partly.LoadGeneral(onlyPort, kScreen));
  EXPECT_TRUE(partly.LoadCtrlGeneral(onlyPort));
  EXPECT_FALSE(partly.LoadVersion(onlyPort));
}

TEST(Settings, SavingCreatesAMissingSectionKeyAndKeepsForeignValues) {
  RegistryStore store = StoreFrom(ExportFile());
  ASSERT_TRUE(store.DeleteKey(CSettings::SectionKeyPath(S::kDiversion)));
  CSettings s;
  s.DivertNumber[0] = "5";
  s.Port = 4;
  EXPECT_TRUE(s.SaveAll(store));
  const RegistryKey* diversion = store.FindKey(CSettings::SectionKeyPath(S::kDiversion));
  ASSERT_NE(diversion, nullptr);
  EXPECT_EQ(diversion->Find("DivertNumber0")->TextUtf8(), "5");
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kCtrlGeneral))->Find("Port")->FirstDword(),
            4u);
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kGeneral))->Find("Extra")->TextUtf8(),
            "not a setting");
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kLcr))->ValueCount(), 1u);
  EXPECT_NE(store.FindKey("HKEY_LOCAL_MACHINE\\Software\\ZEB\\Lumo Config\\1.3\\Com-Modes"),
            nullptr);
}

// A hand-edited file spells a name otherwise: the value is not a setting on
// loading (names match with case), and what is saved must be read back next time.
TEST(Settings, ARunSavedToTheFileIsWhatTheNextRunLoads) {
  test::TempFolder temp;
  const std::string path = temp / "registry.reg";
  test::WriteFile(
      path, FromUtf8(std::string("REGEDIT4\r\n\r\n[") + CSettings::SectionKeyPath(S::kGeneral) +
                         "]\r\n\"flags\"=dword:00000005\r\n\"INTGVNAME0\"=\"Ana\"\r\n",
                     CodePage::Cp1252));
  CSettings first;
  {
    // The block ends the first RegistryFile before the second one opens the same path, so the
    // second part sees just what Save() put on disk.
    RegistryFile file(path);
    ASSERT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
    first.LoadAll(file.Store(), kScreen);
    EXPECT_EQ(first.Flags, 0u);
    EXPECT_EQ(first.IntGvName[0], "");
    first = ExpectedFromExport();
    first.Flags = kFlagTooltips;
    first.IntGvName[0] = "Íñigo";
    EXPECT_TRUE(first.SaveAll(file.Store()));
    ASSERT_TRUE(file.Save());
  }
  RegistryFile file(path);
  ASSERT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
  CSettings next;
  EXPECT_TRUE(next.LoadAll(file.Store(), kScreen));
  EXPECT_EQ(next, first);
  // Saving replaced "flags" and "INTGVNAME0" by the properly spelled names. Had they stayed beside
  // the new values, the key would hold 22, with two spellings of one setting.
  EXPECT_EQ(file.Store().FindKey(CSettings::SectionKeyPath(S::kGeneral))->ValueCount(), 20u);
}

// One value in one section, loaded into default settings.
CSettings LoadOne(S section, RegistryValue value) {
  RegistryStore store;
  store.CreateKey(CSettings::SectionKeyPath(section))->Set(std::move(value));
  CSettings s;
  // The result is ignored: with just one section key in the store LoadAll() returns false, while
  // the value in that section is still read.
  s.LoadAll(store, kScreen);
  return s;
}

struct NameCase {
  S section;
  const char* name;
  std::function<void(CSettings&)> expect;  // applied to the defaults
};

// An indexed name is the prefix plus one digit, and what follows the digit is ignored:
// "LastDialNum12" fills entry 1, not 12. The digit has to lie within the array, so "IntGvName4"
// and "DivertNumber7" change nothing. The colon follows 9 in ASCII and would count as index 10,
// one past the last ExtServedNumber, if the character were not checked. Names without an index
// must match completely, so "StdDialling2" is no setting and "VersionDate" does not land in
// Version.
TEST(Settings, ValueNamesMatchByExactNameOrPrefixAndOneIndexCharacter) {
  const NameCase cases[] = {
      {S::kGeneral, "IntGvName0", [](CSettings& s) { s.IntGvName[0] = "v"; }},
      {S::kGeneral, "IntGvName3rd", [](CSettings& s) { s.IntGvName[3] = "v"; }},
      {S::kGeneral, "LastDialNum12", [](CSettings& s) { s.LastDialNum[1] = "v"; }},
      {S::kGeneral, "LastDialNum4", [](CSettings& s) { s.LastDialNum[4] = "v"; }},
      {S::kGeneral, "IntGvNameX", [](CSettings&) {}},
      {S::kGeneral, "IntGvName4", [](CSettings&) {}},
      {S::kGeneral, "IntGvName", [](CSettings&) {}},
      {S::kGeneral, "intgvname0", [](CSettings&) {}},
      {S::kGeneral, "StdDialling", [](CSettings& s) { s.StdDialling = "v"; }},
      {S::kGeneral, "StdDialling2", [](CSettings&) {}},
      {S::kGeneral, "stddialling", [](CSettings&) {}},
      {S::kFiles, "StdDialling", [](CSettings&) {}},  // only in its own section
      {S::kDiversion, "DivertNumber3", [](CSettings& s) { s.DivertNumber[3] = "v"; }},
      {S::kDiversion, "DivertNumber7", [](CSettings&) {}},
      {S::kDiversion, "ExtDivertNumber7", [](CSettings& s) { s.ExtDivertNumber[7] = "v"; }},
      {S::kDiversion, "ExtServedNumber9", [](CSettings& s) { s.ExtServedNumber[9] = "v"; }},
      {S::kDiversion, "ExtServedNumber:", [](CSettings&) {}},
      {S::kVersion, "Version", [](CSettings& s) { s.Version = "v"; }},
      {S::kVersion, "VersionDate", [](CSettings& s) { s.VersionDate = "v"; }},
      {S::kCtrlMisc, "TimeSyncNumber", [](CSettings& s) { s.TimeSyncNumber = "v"; }},
      {S::kLcr, "Version", [](CSettings&) {}},
  };
  for (const NameCase& c : cases) {
    CSettings expected;
    c.expect(expected);
    EXPECT_EQ(LoadOne(c.section, RegistryValue::String(c.name, "v")), expected) << c.name;
  }
  // Indexed DWORDs follow the same rule.
  CSettings dwords = LoadOne(S::kCtrlMisc, RegistryValue::Dword("CIPMask2x", 7));
  EXPECT_EQ(dwords.CIPMask[2], 7u);
  EXPECT_EQ(LoadOne(S::kCtrlMisc, RegistryValue::Dword("CIPMask4", 7)), CSettings());
  EXPECT_EQ(LoadOne(S::kCharges, RegistryValue::Dword("ChargeDuration3", 9)).ChargeDuration[3], 9u);
}

// The text is split at the commas and each part is read as a leading number, an empty or wordy
// part giving 0. Positions are then limited to 0..1024 and 0..768; 99999999999 ends as 1024. Three
// numbers give no size, as "1,2,3" shows. For "-40,20,760,620" the size 800 x 600 is kept through
// the move, so the rectangle becomes 0,20,800,620 instead of shrinking to 760 wide.
TEST(Settings, WindowRectIsReadAsLeadingNumbersAndKeptOnTheScreen) {
  const struct {
    const char* text;
    WindowRectangle rect;
  } cases[] = {
      {"120,80", {120, 80, 0, 0}},
      {"-5,900", {0, 768, 0, 0}},
      {"300", {300, 0, 0, 0}},
      {"2000,-3", {1024, 0, 0, 0}},
      {" 12abc,  34", {12, 34, 0, 0}},
      {"abc", {0, 0, 0, 0}},
      {"", {0, 0, 0, 0}},
      {",50", {0, 50, 0, 0}},
      {"1,2,3", {1, 2, 0, 0}},
      {"99999999999,5", {1024, 5, 0, 0}},
      {"1024,768", {1024, 768, 0, 0}},
      {"+7,+8", {7, 8, 0, 0}},
      // With the size: it stays with a position moved onto the screen, is
      // cut to the screen, and is none when it is not positive.
      {"100,50,900,650", {100, 50, 900, 650}},
      {"-40,20,760,620", {0, 20, 800, 620}},
      {"0,0,5000,4000", {0, 0, 1024, 768}},
      {"100,50,100,650", {100, 50, 0, 0}},
      {"100,50,90,40", {100, 50, 0, 0}},
  };
  for (const auto& c : cases) {
    CSettings s = LoadOne(S::kGeneral, RegistryValue::String("WindowRect", c.text));
    EXPECT_EQ(s.WindowRect, c.rect) << c.text;
  }
}

TEST(Settings, WindowRectKeepsTheSizeAndTheLinkQuestionItsOwnValue) {
  CSettings s;
  EXPECT_EQ(s.AskBeforeLinkDial, 1u);
  // Right and bottom are stored as edges, not as width and height: this window is 800 x 600. With
  // a size the text has four numbers; with right and bottom 0 it has just two, as in the export.
  s.WindowRect = WindowRectangle{100, 50, 900, 650};
  s.AskBeforeLinkDial = 0;
  s.Flags = 0x3F;
  RegistryStore store;
  ASSERT_TRUE(s.SaveAll(store));
  const RegistryKey* general = store.FindKey(CSettings::SectionKeyPath(S::kGeneral));
  EXPECT_EQ(general->Find("WindowRect")->TextUtf8(), "100,50,900,650");
  EXPECT_EQ(general->Find("AskBeforeLinkDial")->FirstDword(), 0u);
  CSettings back;
  back.LoadAll(store, kScreen);
  EXPECT_EQ(back.WindowRect, s.WindowRect);
  EXPECT_EQ(back.AskBeforeLinkDial, 0u);
  EXPECT_EQ(back.Flags, 0x3Fu) << "the question is no Flags bit";
}

// "05" is number 5: 5 / 3 = extension 1, 5 % 3 = slot 2. One digit is not enough, so "5" and "1x"
// are ignored, while leading zeros and text after the digits do no harm in "007" and "05x". "12"
// lies past the last slot, 11.
TEST(Settings, MsnValueNamesGiveSlotNumberModThreeOfExtensionNumberDivThree) {
  const struct {
    const char* name;
    int extension, slot;  // -1: ignored
  } cases[] = {
      {"00", 0, 0},  {"05", 1, 2},   {"11", 3, 2},   {"007", 2, 1},  {"05x", 1, 2},
      {"5", -1, -1}, {"12", -1, -1}, {"-1", -1, -1}, {"1x", -1, -1}, {"", -1, -1},
  };
  for (const auto& c : cases) {
    CSettings expected;
    if (c.extension >= 0) expected.Msns.SetMsn(c.extension, c.slot, "4711");
    EXPECT_EQ(LoadOne(S::kMsn, RegistryValue::String(c.name, "4711")), expected) << c.name;
  }
  // An empty text empties the slot; a long one is cut at 20 characters.
  RegistryStore store;
  RegistryKey* key = store.CreateKey(CSettings::SectionKeyPath(S::kMsn));
  key->SetString("03", "123456789012345678901234");
  key->SetString("04", "");
  CSettings s;
  // The old number makes the difference visible between an empty text that clears the slot and one
  // that is skipped. LoadOne() starts from fresh defaults and could not show it.
  s.Msns.SetMsn(1, 1, "old");
  s.LoadMsn(store);
  EXPECT_EQ(s.Msns.GetMsn(1, 0), "12345678901234567890");
  EXPECT_EQ(s.Msns.GetMsn(1, 1), "");
}

// The registry type does not matter; the data bytes fill the field in little-endian order. The
// text "3" is the bytes 33 00, so Flags becomes 0x33, and the DWORD 0x41 is 41 00 00 00, which as
// a text ends at the first zero and gives "A".
TEST(Settings, ValuesAreTakenByTheirBytesWhateverTheirType) {
  EXPECT_EQ(LoadOne(S::kCtrlGeneral, {"Port", kRegBinary, {5}}).Port, 5u);
  EXPECT_EQ(LoadOne(S::kGeneral, RegistryValue::String("Flags", "3")).Flags, 0x33u);  // '3', 0
  EXPECT_EQ(LoadOne(S::kGeneral, RegistryValue::Dword("IntGvName0", 0x41)).IntGvName[0], "A");
  EXPECT_EQ(LoadOne(S::kGeneral, RegistryValue::Dword("StdProvider", 0xFFFFFFFE)).StdProvider, -2);
  // Bytes a value lacks count as zero; bytes beyond the field are not taken.
  EXPECT_EQ(LoadOne(S::kCtrlGeneral, {"CLIP", kRegBinary, {1}}).CLIP,
            (std::array<std::uint32_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(LoadOne(S::kCtrlGeneral, {"RingCircuit", kRegBinary, {0, 2, 0, 3, 9, 9}}).RingCircuit,
            (std::array<std::uint32_t, 4>{0, 2, 0, 3}));
  EXPECT_EQ(LoadOne(S::kCtrlMisc, {"RingAllowed", kRegSz, {'1', 0}}).RingAllowed,
            (std::array<std::uint8_t, 4>{'1', 0, 0, 0}));
  EXPECT_EQ(LoadOne(S::kCharges, {"ChargeAccount0", kRegDword, {}}).ChargeAccount[0], 0u);
}

TEST(Settings, ByteArraysAreCutToTheirLowBytesOnSaving) {
  CSettings s;
  // The field in memory has 32 bits per entry, the registry one byte: 0x1FF leaves FF and 0x100
  // leaves 0. Values above 255 therefore do not survive a save and reload.
  s.DivertType = {0x1FF, 1, 0x100, 4};
  RegistryStore store;
  s.SaveDiversion(store);
  EXPECT_EQ(store.FindKey(CSettings::SectionKeyPath(S::kDiversion))->Find("DivertType")->data,
            (std::vector<std::uint8_t>{0xFF, 1, 0, 4}));
}

// The main window indexes its four extensions with it.
TEST(Settings, AnActiveSlotOutsideTheFourExtensionsFallsBackToTheFirst) {
  EXPECT_EQ(LoadOne(S::kGeneral, RegistryValue::Dword("ActiveSlot", 3)).ActiveSlot, 3u);
  EXPECT_EQ(LoadOne(S::kGeneral, RegistryValue::Dword("ActiveSlot", 4)).ActiveSlot, 0u);
  // As a signed number this would be -1, which a check of the upper limit alone would let through.
  EXPECT_EQ(LoadOne(S::kGeneral, RegistryValue::Dword("ActiveSlot", 0xFFFFFFFF)).ActiveSlot, 0u);
}

// Rounding goes towards the larger value, not away from zero: 0.12345f gives 1235, 0.00001f still
// gives 1, and -0.00015f, which is -1.5 units, gives -1. Amounts beyond 32 bits stop at the limits
// and NaN gives 0, because C++ leaves the conversion of such a float to an integer undefined.
TEST(Settings, ChargeUnitIsStoredInTenThousandthsRoundedUp) {
  const struct {
    float price;
    std::int32_t stored;
  } cases[] = {
      {0.12f, 1200},
      {0.5f, 5000},
      {0.0f, 0},
      {0.061f, 610},  // not 611: see below
      {0.12345f, 1235},
      {0.00001f, 1},
      {-0.12f, -1200},
      {-0.00015f, -1},
      {123.4567f, 1234567},
      {1e10f, std::numeric_limits<std::int32_t>::max()},
      {-1e10f, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::int32_t>(CSettings::ChargeUnitToRegistry(c.price)), c.stored)
        << c.price;
  }
  // 0.061 is held as 0.0610000007...; rounding that approximation up would store 611.
  EXPECT_EQ(std::ceil(static_cast<double>(0.061f) * 10000.0), 611.0);

  // Compared exactly and not with a tolerance: loading has to give the very float the literal
  // gives, or settings saved and loaded again would not be equal.
  EXPECT_EQ(CSettings::ChargeUnitFromRegistry(1200), 0.12f);
  EXPECT_EQ(CSettings::ChargeUnitFromRegistry(5000), 0.5f);
  EXPECT_EQ(CSettings::ChargeUnitFromRegistry(static_cast<std::uint32_t>(-1200)), -0.12f);
  // Every stored value a price of the program can hold comes back unchanged.
  for (std::int32_t stored = -100000; stored <= 1000000; ++stored) {
    auto raw = static_cast<std::uint32_t>(stored);
    ASSERT_EQ(CSettings::ChargeUnitToRegistry(CSettings::ChargeUnitFromRegistry(raw)), raw)
        << stored;
  }
}

TEST(Settings, RegistryProblemTextNamesTheFileAndTheLine) {
  test::TempFolder temp;
  // The folder name contains %2, which a text built with numbered placeholders could replace by
  // the next argument; the search for the full path below would then fail.
  const std::string path = temp / "100%2 lumo/registry.reg";  // the file name holds a mark
  std::filesystem::create_directory(temp / "100%2 lumo");
  test::WriteFile(path, "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=dword:zz\n");
  RegistryFile file(path);
  file.Load();
  std::string text = RegistryProblemText(file);
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find("línea 3"), std::string::npos) << text;
  EXPECT_NE(text.find(".bad"), std::string::npos) << text;

  test::WriteFile(path, "REGEDIT4\n");
  file.Load();
  // The same object is loaded again: a good file has to clear the problems of the load before.
  EXPECT_EQ(RegistryProblemText(file), "");

  // A file read as UTF-8 is said too.
  test::WriteFile(path, "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=\"\xC3\xA9\"\n");
  file.Load();
  text = RegistryProblemText(file);
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find("UTF-8"), std::string::npos) << text;
  EXPECT_NE(text.find("Windows-1252"), std::string::npos) << text;
  EXPECT_EQ(text.find(".bad"), std::string::npos) << "nothing is lost: " << text;
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// The desktop notification is a value of its own beside Flags: an original
// settings file without it stays as it was; once turned off it is kept.
TEST(Settings, TheDesktopNotificationIsItsOwnValueWrittenOnlyWhenNeeded) {
  const std::string file = ExportFile();
  RegistryStore store = StoreFrom(file);
  CSettings s;
  s.LoadAll(store, kScreen);
  EXPECT_TRUE(s.DesktopNotification) << "on by default";
  s.SaveAll(store);
  // The export has no such value, and true is what its absence means, so nothing is written and
  // the file stays identical.
  EXPECT_EQ(Regedit4Writer::Write(store), file);
  s.DesktopNotification = false;
  s.SaveAll(store);
  const RegistryKey* general = store.FindKey(CSettings::SectionKeyPath(S::kGeneral));
  // False differs from the default and has to be written, or the next load would turn the
  // notification on again.
  EXPECT_EQ(general->Find("DesktopNotification")->FirstDword(), 0u);
  EXPECT_EQ(general->Find("Flags")->FirstDword(), 0x3Eu) << "Flags keep their bits";
  CSettings reread;
  reread.LoadAll(store, kScreen);
  EXPECT_FALSE(reread.DesktopNotification);
  reread.DesktopNotification = true;
  reread.SaveAll(store);
  // The key pointer from before the save is used again, so SaveAll() must change the key in place.
  // True is now written although it is the default: leaving the stored 0 would switch the
  // notification off at the next load.
  EXPECT_EQ(general->Find("DesktopNotification")->FirstDword(), 1u) << "kept once there";
}

}  // namespace
}  // namespace lumo
