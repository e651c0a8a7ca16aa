#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumo {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};
CivilDate CivilFromDays(std::int64_t days);

// The local time zone's offsets from UTC, learnt from the C library one year
// at a time and kept, so that converting between calendar time and local
// civil time costs no look-up of the zone per conversion (mktime reads the
// zone's file again on every call).
//
// A civil time is the count of seconds since 1970-01-01 00:00 of the local
// calendar and clock, as if the zone were UTC. The spans of one year are the
// stretches of calendar time with one offset, found by asking localtime_r for
// the offset every half hour and narrowing each change down to the second.
//
// Each thread has its own cache. It follows the zone: a change of TZ is seen
// on the next call, a change of the file that names the zone (/etc/localtime
// when TZ is unset) within a second.
class ZoneOffsets {
 public:
  static ZoneOffsets& ForThisThread();

  // The calendar time of a civil time; nothing when the clocks skip it (the
  // hour they are put forward) or the year is not one the cache keeps. A
  // civil time that occurs twice (the hour they are put back) gives the
  // earlier calendar time.
  std::optional<std::time_t> ToCalendar(std::int64_t civil);
  // The civil time of a calendar time; nothing outside the years kept.
  std::optional<std::int64_t> ToCivil(std::time_t time);

  static constexpr std::int64_t kFirstYear = 1900;
  static constexpr std::int64_t kLastYear = 9999;

 private:
  struct Span {
    std::time_t from;   // first second with this offset
    std::time_t until;  // first second after it
    long offset;        // seconds east of UTC
  };
  struct Year {
    std::int64_t year;
    std::vector<Span> spans;  // in time order, covering the year and two days around it
  };
  struct Identity {
    bool tzSet = false;
    std::string tz;
    bool fileFound = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const Identity&) const = default;
  };

  void FollowTheZone();
  static Identity CurrentIdentity();
  const std::vector<Span>& SpansOf(std::int64_t year);
  static std::vector<Span> LearnYear(std::int64_t year);

  bool started_ = false;
  Identity identity_;
  std::int64_t checkedAt_ = 0;  // monotonic seconds of the last look at the zone's file
  std::vector<Year> years_;
  std::size_t lastYear_ = 0;
  long lastOffset_ = 0;
  std::int64_t lastDay_ = 0;  // the day of the last ToCivil and its year
  std::int64_t lastDayYear_ = 1970;
};

}  // namespace lumo
