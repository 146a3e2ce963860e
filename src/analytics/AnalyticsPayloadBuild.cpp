/*
 * Builds the upload payload JSON and handles the vendor's Thrift reply and its imprint, through
 * static functions that share state only through the preferences. payload() joins the recorder's
 * body with header(), which embeds the stored imprint. verifyResponseData() decodes a reply and,
 * on resp_code 1, checks the imprint checksum before mergeImprint() folds it into the stored copy
 * and updates the back-off level that defcon() later reads.
 */
#include "analytics/AnalyticsPayloadBuild.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include <spdlog/fmt/fmt.h>
#include <thrift/TApplicationException.h>

#include "analytics/AnalyticsCodec.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/AnalyticsRecorder.h"
#include "gateway/CryptoPrimitives.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {
namespace {

constexpr const char* kImprintKey = "anImprint";
constexpr const char* kDefconKey = "anDefcon";

// Each property becomes an object with ts and guid, and with value only when its isset flag is on,
// so an unset value is absent rather than empty.
nlohmann::json imprintJson(const ANTImprint& imprint) {
  nlohmann::json property = nlohmann::json::object();
  for (const auto& [name, value] : imprint.property) {
    nlohmann::json entry = {{"ts", value.ts}, {"guid", value.guid}};
    if (value.__isset.value) entry["value"] = value.value;
    property[name] = std::move(entry);
  }
  return {{"property", property}, {"version", imprint.version}, {"checksum", imprint.checksum}};
}

// "defcon" values 1 to 3 back off; anything else (4 and more, junk) is 0.
int defconLevel(const std::string& text) {
  int level = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, level);
  // from_chars must consume the whole text: "2" gives 2, while "2x", " 2", "-1" and "5" all give
  // 0.
  if (ec != std::errc() || ptr != end || level < 0 || level >= 4) return 0;
  return level;
}

}  // namespace

nlohmann::json AnalyticsPayloadBuild::header(const AnalyticsConfig& config) {
  auto& device = platform::device();
  auto& prefs = platform::preferences();
  const double now = platform::clock().now();
  nlohmann::json header = {
      {"app_version", device.shortVersionString()},
      {"appkey", config.appKey},
      {"package_name", device.bundleName()},
      {"sdk_type", config.sdkType},
      {"sdk_version", config.sdkVersion},
      {"channel", config.channel},
      {"secret", ""},
      {"wrapper_type", ""},
      {"wrapper_version", ""},
      {"vertical_type", 0},
      {"device_id", AnalyticsIdentity::vendorIdentifier()},
      {"device_model", device.model()},
      {"os", device.systemName()},
      {"os_version", device.systemVersion()},
      {"resolution", fmt::format("{}*{}", 0, 0)},
      {"mc", "02:00:00:00:00:00"},
      {"access", "wifi"},
      {"access_subtype", ""},
      {"mccmnc", ""},
      {"timezone", platform::clock().utcOffsetAt(now) / 3600},
      {"language", "zh"},
      {"country", "CN"},
      {"carrier", ""},
      {"display_name", device.bundleName()},
      {"successful_requests", prefs.integerForKey("anSuccessfulRequests").value_or(0)},
      {"failed_requests", prefs.integerForKey("anFailedRequests").value_or(0)},
      {"req_time", prefs.integerForKey("anLastRequestSpentMS").value_or(0)},
      {"id_tracking", AnalyticsIdentity::idTracking()},
  };
  // Added only when an imprint is stored and readable, so before any accepted reply the header
  // carries none.
  if (auto imprint = storedImprint()) header["imprint"] = imprintJson(*imprint);
  return header;
}

std::string AnalyticsPayloadBuild::payload(const AnalyticsConfig& config, const AnalyticsRecorder& recorder) {
  nlohmann::json body = recorder.body();
  body["active_user"] = {{"provider", ""}, {"puid", ""}};
  body["group_info"] = nlohmann::json::object();
  body["userlevel"] = "";
  // activate_msg carries the current time in milliseconds only while no anActivateMsg value is
  // stored.
  if (!platform::preferences().valueForKey("anActivateMsg")) {
    body["activate_msg"] = {{"ts", static_cast<std::int64_t>(platform::clock().now() * 1000.0)}};
  }
  const nlohmann::json payload = {{"header", header(config)}, {"body", std::move(body)}};
  // Compact output (indent -1); invalid UTF-8 is replaced instead of making dump throw.
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool AnalyticsPayloadBuild::verifyResponseData(std::string_view bytes) {
  ANTResponse response;
  try {
    response = AnalyticsCodec::readResponse(bytes);
  } catch (const apache::thrift::TException& e) {
    log::debug("Exception occurred: {}, {}", "TProtocolException", e.what());
    return false;
  }
  if (response.resp_code != 1) return false;
  // This runs before the imprint is checked, so a reply with a wrong checksum still saves the
  // identity-tracking record.
  AnalyticsIdentity::saveIdTracking();
  if (response.__isset.imprint) {
    // The checksum is recomputed over the received properties and version and compared with the
    // one the reply carries.
    if (imprintChecksum(response.imprint) == response.imprint.checksum) {
      mergeImprint(response.imprint);
    } else {
      log::debug("imprint checksum mismatch, imprint ignored");
    }
  }
  return true;
}

std::optional<ANTImprint> AnalyticsPayloadBuild::storedImprint() {
  const auto bytes = platform::preferences().dataForKey(kImprintKey);
  // A missing or empty value gives nothing without attempting a parse.
  if (!bytes || bytes->empty()) return std::nullopt;
  try {
    return AnalyticsCodec::readImprint(crypto::asText(*bytes));
  } catch (const apache::thrift::TException& e) {
    log::debug("stored imprint unreadable: {}", e.what());
    return std::nullopt;
  }
}

std::optional<std::string> AnalyticsPayloadBuild::imprintValueWithKey(const std::string& key) {
  const auto imprint = storedImprint();
  if (!imprint) return std::nullopt;
  const auto found = imprint->property.find(key);
  if (found == imprint->property.end() || !found->second.__isset.value) return std::nullopt;
  return found->second.value;
}

// Names are ordered case-insensitively, with an exact comparison breaking ties. For example,
// "Beta" and "beta" both lower to "beta", and then "Beta" comes first because uppercase sorts
// earlier in byte order.
std::string AnalyticsPayloadBuild::imprintChecksum(const ANTImprint& imprint) {
  std::vector<const std::string*> names;
  for (const auto& entry : imprint.property) names.push_back(&entry.first);
  std::stable_sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) {
    const auto la = support::toLower(*a);
    const auto lb = support::toLower(*b);
    return la != lb ? la < lb : *a < *b;
  });
  // Each entry adds its name, its value if set, ts in decimal and guid, and the version goes last.
  // For example, {defcon: value "1", ts 5, guid "g"} with version 3 gives the text "defcon15g3",
  // which is then hashed.
  std::string text;
  for (const auto* name : names) {
    const auto& value = imprint.property.at(*name);
    text += *name;
    if (value.__isset.value) text += value.value;
    text += std::to_string(value.ts);
    text += value.guid;
  }
  text += std::to_string(imprint.version);
  return crypto::md5Hex(text);
}

void AnalyticsPayloadBuild::mergeImprint(const ANTImprint& received) {
  auto& prefs = platform::preferences();
  // Starts from the stored imprint, or an empty one when none is stored or it cannot be read.
  ANTImprint merged = storedImprint().value_or(ANTImprint{});
  for (const auto& [name, value] : received.property) {
    // A received name with a value replaces the whole entry; one without a value removes the
    // entry.
    if (value.__isset.value) {
      merged.property[name] = value;
    } else {
      merged.property.erase(name);
    }
    if (name == "defcon") {
      // An unset defcon value resets the level to 0. The level is written here, before
      // serialisation, so it persists even when writing the imprint fails.
      const int level = value.__isset.value ? defconLevel(value.value) : 0;
      prefs.setValue(kDefconKey, std::int64_t{level});
    }
  }
  // Version and checksum are taken as received, so the stored checksum is the vendor's and not one
  // recomputed over the merged set.
  merged.version = received.version;
  merged.checksum = received.checksum;
  try {
    const auto bytes = AnalyticsCodec::write(merged);
    prefs.setValue(kImprintKey, crypto::toBytes(bytes));
  } catch (const apache::thrift::TException& e) {
    // On a write failure the previously stored imprint bytes stay in place.
    log::debug("Exception occurred: {}, {}", "TException", e.what());
  }
  if (!prefs.synchronize()) log::debug("analytics imprint not persisted");
}

int AnalyticsPayloadBuild::defcon() {
  const auto level = platform::preferences().integerForKey(kDefconKey).value_or(0);
  // Anything outside 1 to 3 reads as 0, which keeps the result a valid index into
  // AnalyticsJob::kDefconWait.
  return level >= 1 && level <= 3 ? static_cast<int>(level) : 0;
}

}  // namespace quizdeck
