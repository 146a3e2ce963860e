#pragma once
// The device identifiers the analytics report: a vendor-scoped identifier and
// an open device identifier, each a random 32-hex-digit text made on first
// use and kept in the preferences ("anIdfv", "anOpenUDID") so the vendor sees
// the same device across runs. Main thread only.

#include <string>

#include "gateway/CryptoPrimitives.h"

namespace quizdeck {

class AnalyticsIdentity final {
 public:
  AnalyticsIdentity() = delete;
  static std::string vendorIdentifier();
  static std::string openIdentifier();
  // MD5 of the vendor-scoped identifier followed by the open identifier.
  static crypto::Md5Digest identityDigest();
};

}  // namespace quizdeck
