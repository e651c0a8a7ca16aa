#include "records/charge_date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "records/zone_offsets.h"
#include "tests/support/scoped_env.h"

namespace lumo {
namespace {

// The zone tz (nullptr: TZ unset, the system's zone) while the object lives.
class ScopedZone {
 public:
  explicit ScopedZone(const char* tz) : env_("TZ", tz) { ::tzset(); }
  ~ScopedZone() { ::tzset(); }  // after env_ gave TZ back
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  test::ScopedEnv env_;
};

std::string DateText(int year, int month, int day, int hour, int minute) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d/%02d", day, month, year, hour, minute);
  return text;
}

struct Zone {
  const char* tz;
  int firstYear;
  int years;
  const char* why;
  int months = 12;
};

// Every minute of the years, both ways, against the C library: the text of
// each minute of the local calendar against mktime (called in order, as a
// table of calls in time order is read), and the text written for each
// minute of calendar time against localtime_r.
TEST(ChargeDate, EqualsTheCLibraryForEveryMinuteInSeveralZones) {
  const Zone zones[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2024, 1, "a rule without a zone file"},
      {"America/New_York", 2007, 1, "the year its rules moved"},
      {"Australia/Lord_Howe", 2020, 1, "half an hour of daylight saving, southern summer"},
      {"America/Sao_Paulo", 2018, 1, "clocks forward at midnight, southern summer"},
      {"Pacific/Apia", 2011, 1, "a whole day left out"},
      {"Europe/Moscow", 2011, 1, "a change of the standard offset"},
      {nullptr, 2024, 1, "the system's zone", 2},
  };
  for (const Zone& zone : zones) {
    const std::string name = zone.tz ? zone.tz : "TZ unset";
    if (zone.tz && zone.tz[0] != 'C' &&
        !std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone.tz)) {
      ADD_FAILURE() << zone.tz << " missing: install tzdata (scripts/deps.sh)";
      continue;
    }
    const ScopedZone scopedZone(zone.tz);
    int mismatches = 0;
    for (int year = zone.firstYear; year < zone.firstYear + zone.years; ++year) {
      for (int month = 1; month <= zone.months; ++month) {
        const std::int64_t next =
            month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
        const int days = static_cast<int>(next - DaysFromCivil(year, month, 1));
        for (int day = 1; day <= days; ++day) {
          for (int minute = 0; minute < 24 * 60; ++minute) {
            std::tm tm{};
            tm.tm_year = year - 1900;
            tm.tm_mon = month - 1;
            tm.tm_mday = day;
            tm.tm_hour = minute / 60;
            tm.tm_min = minute % 60;
            tm.tm_isdst = -1;
            const std::time_t expected = std::mktime(&tm);
            const std::string text = DateText(year, month, day, minute / 60, minute % 60);
            if (ParseChargeDate(text) != expected && ++mismatches <= 5) {
              ADD_FAILURE() << name << " (" << zone.why << "): " << text;
            }
          }
        }
      }
      const std::time_t from = DaysFromCivil(year, 1, 1) * 86400 - 14 * 3600;
      const std::int64_t end = zone.months == 12 ? DaysFromCivil(year + 1, 1, 1)
                                                 : DaysFromCivil(year, zone.months + 1, 1);
      const std::time_t until = end * 86400 + 14 * 3600;
      for (std::time_t t = from; t < until; t += 60) {
        std::tm tm{};
        localtime_r(&t, &tm);
        const std::string expected =
            DateText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
        if (FormatChargeDate(t) != expected && ++mismatches <= 5) {
          ADD_FAILURE() << name << " (" << zone.why << "): " << t << " written as "
                        << FormatChargeDate(t) << ", not " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << name;
  }
}

// Texts another program may have written: out-of-range parts are settled as
// mktime settles them (the day before the first, the month after the last).
TEST(ChargeDate, OddTextsReadAsMktimeReadsThem) {
  const ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* text;
    int year, month, day, hour, minute;
  } cases[] = {
      {"00/03/2024 10/00", 2024, 3, 0, 10, 0},
      {"31/02/2023 25/61", 2023, 2, 31, 25, 61},
      {"garbage!", 0, 0, 0, 0, 0},
      {"05/13/1999 09/07", 1999, 13, 5, 9, 7},
      {"31/03/2024 02/30", 2024, 3, 31, 2, 30},  // the hour the clocks skip
      {"01/01/1850 12/00", 1850, 1, 1, 12, 0},
  };
  for (const Case& c : cases) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_isdst = -1;
    EXPECT_EQ(ParseChargeDate(c.text), std::mktime(&tm)) << c.text;
  }
}

TEST(CivilDays, RoundTripAndKnownDates) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  for (std::int64_t days = -800000; days <= 3000000; days += 997) {
    const CivilDate date = CivilFromDays(days);
    ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), days);
  }
}

}  // namespace
}  // namespace lumo
