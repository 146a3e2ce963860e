#pragma once
// Facts about the device and the application build. Main thread only.

#include <string>

namespace quizdeck::platform {

class Device {
 public:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  virtual ~Device() = default;
  // The application's bundle name (names the database file) and versions.
  virtual std::string bundleName() const = 0;
  virtual std::string bundleVersion() const = 0;       // build number, compared by the upgrade check
  virtual std::string shortVersionString() const = 0;  // marketing version, shown to the user
  // true on a tablet-sized device ("ipad" in the upgrade check address).
  virtual bool isTablet() const = 0;
  virtual bool hasCamera() const = 0;
  virtual std::string model() const = 0;
  virtual std::string systemName() const = 0;
  virtual std::string systemVersion() const = 0;
  // The IPv4 address in dotted decimal of the interface carrying the default
  // route (else the first non-loopback interface); "error" when there is none.
  virtual std::string ipv4Address() const = 0;
};

}  // namespace quizdeck::platform
