/*
 * Keeps time and UTC offset in atomics, so any thread can read or set them without a lock.
 */
#pragma once
// A clock that moves only when a test moves it.

#include <atomic>

#include "platform/Clock.h"

namespace quizdeck::platform::headless {

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double start = 1'765'000'000.0) : now_(start) {}
  double now() const override { return now_.load(); }
  // The same offset is returned for every instant.
  long utcOffsetAt(double) const override { return utcOffset_.load(); }
  void set(double secondsSince1970) { now_.store(secondsSince1970); }
  // This is a separate load and store, not a single atomic add.
  void advance(double seconds) { now_.store(now_.load() + seconds); }
  void setUtcOffset(long seconds) { utcOffset_.store(seconds); }

 private:
  std::atomic<double> now_;
  std::atomic<long> utcOffset_{8 * 3600};
};

}  // namespace quizdeck::platform::headless
