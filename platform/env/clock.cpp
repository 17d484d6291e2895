#include <time.h>

#include <chrono>
#include <thread>

#include "platform/env/env.h"

namespace pos {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d) {
  using namespace std::chrono;
  return sys_days(year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d)))
      .time_since_epoch()
      .count();
}

WallTime wallFromSeconds(int64_t s) {
  using namespace std::chrono;
  int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  int64_t rest = s - days * 86400;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  WallTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

int64_t secondsFromWall(const WallTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

constexpr WallTime kVirtualStart{2026, 12, 14, 9, 0, 0};

}  // namespace

namespace {

int64_t readMs(clockid_t id) {
  struct timespec ts {};
  ::clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The coarse clock's step in whole milliseconds, rounded up, and one more
// for the milliseconds cut off both readings; 0 (the clock is read exactly)
// where there is no coarse clock or its step is longer than 10 ms.
int64_t coarseLag() {
  struct timespec res {};
  if (::clock_getres(CLOCK_MONOTONIC_COARSE, &res) != 0 || res.tv_sec != 0 ||
      res.tv_nsec > 10000000)
    return 0;
  return (res.tv_nsec + 999999) / 1000000 + 1;
}

}  // namespace

RealClock::RealClock() : coarseLagMs_(coarseLag()) {}

int64_t RealClock::nowMs() { return readMs(CLOCK_MONOTONIC); }

int64_t RealClock::coarseNowMs() {
  return coarseLagMs_ > 0 ? readMs(CLOCK_MONOTONIC_COARSE) : nowMs();
}

void RealClock::sleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

WallTime RealClock::wallTime() {
  time_t now = ::time(nullptr);
  struct tm tm {};
  ::localtime_r(&now, &tm);
  return WallTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

VirtualClock::VirtualClock() { setWallTime(kVirtualStart); }

void VirtualClock::setWallTime(const WallTime& t) {
  wallBaseSeconds_ = secondsFromWall(t) - now_ / 1000;
}

WallTime VirtualClock::wallTime() {
  return wallFromSeconds(wallBaseSeconds_ + now_ / 1000);
}

}  // namespace pos
