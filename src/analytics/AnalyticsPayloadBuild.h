#pragma once
// The payload an envelope carries, and the vendor's reply with its imprint.
//
// The imprint is the set of named values the vendor sends back ("codex"
// decides encryption, "defcon" the back-off level, "anid" the vendor's id of
// this device). It is kept Thrift-serialised under "anImprint" in the
// preferences; the back-off level is kept under "anDefcon". Main thread only
// (it reads and writes the preferences).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analytics/AnalyticsConfig.h"
#include "analytics_types.h"

namespace quizdeck {

class AnalyticsRecorder;

class AnalyticsPayloadBuild final {
 public:
  AnalyticsPayloadBuild() = delete;

  // The payload JSON text: "header" (application, device, upload counters,
  // imprint) and "body" (the recording; "activate_msg" until one was sent).
  static std::string payload(const AnalyticsConfig& config, const AnalyticsRecorder& recorder);
  static nlohmann::json header(const AnalyticsConfig& config);

  // Parses a reply. Only when its resp_code is 1 is the identity-tracking
  // record saved and its imprint applied, the imprint only when its checksum
  // is right. Returns whether resp_code was
  // 1; an unreadable reply is logged and gives false, changing nothing.
  static bool verifyResponseData(std::string_view bytes);

  // The stored imprint's value of that name; nothing when absent or unset.
  static std::optional<std::string> imprintValueWithKey(const std::string& key);
  // The stored imprint; nothing when none is stored or it cannot be read.
  static std::optional<ANTImprint> storedImprint();
  // The lowercase hex MD5 that a sound imprint carries as its checksum.
  static std::string imprintChecksum(const ANTImprint& imprint);
  // Merges a received imprint into the stored one (a name with a value
  // replaces the entry, one without removes it) and applies "defcon".
  static void mergeImprint(const ANTImprint& received);
  // The back-off level 0 to 3.
  static int defcon();
};

}  // namespace quizdeck
