#include "records/zone_offsets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace lumo {

namespace {

constexpr std::int64_t kDay = 86400;
// The offset is asked for every half hour; no zone changes its offset and
// back within less.
constexpr std::time_t kProbeStep = 1800;
// A year's spans reach two days beyond it, more than any offset from UTC.
constexpr std::int64_t kMargin = 2 * kDay;
constexpr std::size_t kMostYears = 64;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

long OffsetAt(std::time_t time) {
  std::tm tm{};
  if (localtime_r(&time, &tm) == nullptr) return 0;
  return tm.tm_gmtoff;
}

std::int64_t MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec;
}

}  // namespace

std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = year - (month <= 2);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

ZoneOffsets& ZoneOffsets::ForThisThread() {
  thread_local ZoneOffsets cache;
  return cache;
}

// The zone as the C library finds it: TZ, or /etc/localtime without it; a
// name (with or without a leading ':') is a file under the zone folder.
ZoneOffsets::Identity ZoneOffsets::CurrentIdentity() {
  Identity id;
  std::string path = "/etc/localtime";
  if (const char* tz = std::getenv("TZ")) {
    id.tzSet = true;
    id.tz = tz;
    std::string name = *tz == ':' ? tz + 1 : tz;
    if (name.empty()) name = "Universal";
    const char* dir = std::getenv("TZDIR");
    path = name.front() == '/' ? name : std::string(dir ? dir : "/usr/share/zoneinfo") + "/" + name;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.fileFound = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return id;
}

void ZoneOffsets::FollowTheZone() {
  const char* tz = std::getenv("TZ");
  const bool tzChanged =
      !started_ || (tz != nullptr) != identity_.tzSet || (tz != nullptr && identity_.tz != tz);
  const std::int64_t now = MonotonicSeconds();
  if (!tzChanged && now - checkedAt_ < 1) return;
  checkedAt_ = now;
  Identity id = CurrentIdentity();
  if (started_ && id == identity_) return;
  // Read the zone again as mktime would, and forget what the old one said.
  ::tzset();
  years_.clear();
  lastYear_ = 0;
  identity_ = std::move(id);
  started_ = true;
}

std::vector<ZoneOffsets::Span> ZoneOffsets::LearnYear(std::int64_t year) {
  const std::time_t from = DaysFromCivil(year, 1, 1) * kDay - kMargin;
  const std::time_t until = DaysFromCivil(year + 1, 1, 1) * kDay + kMargin;
  std::vector<Span> spans;
  std::time_t start = from;
  long offset = OffsetAt(from);
  for (std::time_t low = from; low < until;) {
    std::time_t high = std::min(low + kProbeStep, until);
    if (OffsetAt(high) == offset) {
      low = high;
      continue;
    }
    // The offset changes in (low, high]: find its first second.
    while (high - low > 1) {
      const std::time_t mid = low + (high - low) / 2;
      (OffsetAt(mid) == offset ? low : high) = mid;
    }
    spans.push_back({start, high, offset});
    start = low = high;
    offset = OffsetAt(high);
  }
  if (start < until) spans.push_back({start, until, offset});
  return spans;
}

const std::vector<ZoneOffsets::Span>& ZoneOffsets::SpansOf(std::int64_t year) {
  if (lastYear_ < years_.size() && years_[lastYear_].year == year) return years_[lastYear_].spans;
  for (std::size_t i = 0; i < years_.size(); ++i) {
    if (years_[i].year == year) {
      lastYear_ = i;
      return years_[i].spans;
    }
  }
  if (years_.size() == kMostYears) years_.clear();
  years_.push_back({year, LearnYear(year)});
  lastYear_ = years_.size() - 1;
  return years_.back().spans;
}

std::optional<std::time_t> ZoneOffsets::ToCalendar(std::int64_t civil) {
  FollowTheZone();
  const std::int64_t year = CivilFromDays(FloorDiv(civil, kDay)).year;
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  std::optional<std::time_t> earliest;
  for (const Span& span : SpansOf(year)) {
    const std::time_t time = civil - span.offset;
    if (time >= span.from && time < span.until && (!earliest || time < *earliest)) {
      earliest = time;
    }
  }
  return earliest;
}

std::optional<std::int64_t> ZoneOffsets::ToCivil(std::time_t time) {
  FollowTheZone();
  // The year by the last offset seen: right but around New Year, where the
  // two days the spans reach beyond it cover the difference.
  const std::int64_t day = FloorDiv(time + lastOffset_, kDay);
  if (day != lastDay_) {
    lastDay_ = day;
    lastDayYear_ = CivilFromDays(day).year;
  }
  const std::int64_t year = lastDayYear_;
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  for (const Span& span : SpansOf(year)) {
    if (time >= span.from && time < span.until) {
      lastOffset_ = span.offset;
      return time + span.offset;
    }
  }
  return std::nullopt;
}

}  // namespace lumo
