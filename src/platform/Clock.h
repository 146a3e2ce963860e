#pragma once
// Wall-clock time for the core. Core code never reads the system clock
// directly: tests move a virtual clock instead. Thread-safe.

namespace quizdeck::platform {

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 00:00:00 UTC, with fractions.
  virtual double now() const = 0;
  // Offset of the device's local time zone from UTC at `secondsSince1970`,
  // in seconds (east positive). Date texts are shown in local time.
  virtual long utcOffsetAt(double secondsSince1970) const = 0;
};

}  // namespace quizdeck::platform
