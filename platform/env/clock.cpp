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

int64_t RealClock::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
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
