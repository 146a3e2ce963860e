#pragma once
// One shared instance per service class, created on first request.
//
// The system reaches its services through class operations (sharedInstence,
// sharedEngine, ...). Each such operation keeps its object in a
// SharedInstance<T>: creation is guarded, so concurrent first requests make
// one object. Every created instance registers itself, and
// resetSharedInstances() destroys them all, newest first; installing a
// platform calls it, so no test leaks state into the next.

#include <functional>
#include <memory>
#include <mutex>

namespace quizdeck::platform {

// Registers a reset to run on resetSharedInstances(). Thread-safe.
void registerSharedReset(std::function<void()> reset);
// Destroys every shared instance, newest first. Main thread, with no
// operation of a shared instance running.
void resetSharedInstances();

template <class T>
class SharedInstance {
 public:
  template <class Factory>
  T& get(Factory&& make) {
    std::unique_lock lock(mutex_);
    if (!object_) {
      // Create outside the lock: a constructor may ask for other shared
      // instances, or for this one's base accessor.
      lock.unlock();
      std::unique_ptr<T> made = make();
      lock.lock();
      if (!object_) {
        object_ = std::move(made);
        if (!registered_) {
          registered_ = true;
          registerSharedReset([this] { reset(); });
        }
      }
    }
    return *object_;
  }
  T& get() {
    return get([] { return std::make_unique<T>(); });
  }
  bool exists() const {
    std::lock_guard lock(mutex_);
    return object_ != nullptr;
  }
  void reset() {
    std::unique_ptr<T> old;
    {
      std::lock_guard lock(mutex_);
      old = std::move(object_);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<T> object_;
  bool registered_ = false;
};

}  // namespace quizdeck::platform
