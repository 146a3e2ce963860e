// Fuzzes the analytics reply parser and the imprint merge: any bytes from the
// vendor's endpoint must be read without a crash, an unbounded allocation or
// a stored imprint that cannot be read back.
//
// The first input byte picks the path: even bytes feed the rest as a raw
// reply; odd bytes first repair a readable reply's imprint checksum, so the
// merge itself is reached.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analytics/AnalyticsCodec.h"
#include "analytics/AnalyticsPayloadBuild.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

quizdeck::platform::headless::HeadlessPlatform& platformOnce() {
  static auto* platform = [] {
    auto* p = new quizdeck::platform::headless::HeadlessPlatform();
    p->install();
    return p;
  }();
  return *platform;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quizdeck::AnalyticsCodec;
  using quizdeck::AnalyticsPayloadBuild;
  auto& platform = platformOnce();
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  if (data[0] & 1) {
    try {
      auto response = AnalyticsCodec::readResponse(bytes);
      if (response.__isset.imprint) {
        response.imprint.checksum = AnalyticsPayloadBuild::imprintChecksum(response.imprint);
      }
      bytes = AnalyticsCodec::write(response);
    } catch (const std::exception&) {
    }
  }
  AnalyticsPayloadBuild::verifyResponseData(bytes);

  // What was merged must read back, and the level must stay in range.
  const int level = AnalyticsPayloadBuild::defcon();
  if (level < 0 || level > 3) std::abort();
  if (platform.preferences->dataForKey("anImprint") && !AnalyticsPayloadBuild::storedImprint()) std::abort();
  // Start every input from the same state.
  platform.preferences->removeAll();
  return 0;
}
