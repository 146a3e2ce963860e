#pragma once
// The device identifiers the analytics report: a vendor-scoped identifier and
// an open device identifier, each a random 32-hex-digit text made on first
// use and kept in the preferences ("anIdfv", "anOpenUDID") so the vendor sees
// the same device across runs. Main thread only.

#include <string>

#include <nlohmann/json.hpp>

#include "gateway/CryptoPrimitives.h"

namespace quizdeck {

class AnalyticsIdentity final {
 public:
  AnalyticsIdentity() = delete;
  static std::string vendorIdentifier();
  static std::string openIdentifier();
  // MD5 of the vendor-scoped identifier followed by the open identifier.
  static crypto::Md5Digest identityDigest();

  // The identity-tracking record the header reports as "id_tracking":
  // {"snapshots": {"idfv": S, "openudid": S}} with S = {"identity", "ts"
  // (milliseconds), "version"}. A snapshot keeps the time and version of the
  // saved record while its identifier stays the same; a new or changed
  // identifier gets the current time and the saved version plus one, so the
  // vendor can tell a device whose identifiers moved.
  static nlohmann::json idTracking();
  // Saves the current record under "anIdTracking" (JSON text) and flushes;
  // called once the vendor accepted an upload that carried it.
  static void saveIdTracking();
};

}  // namespace quizdeck
