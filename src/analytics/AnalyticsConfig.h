#pragma once
// What the analytics subsystem is told at start: the application key and
// channel, the vendor's two log addresses and the report policy. The
// composition root fills it once; every analytics object keeps a copy.

#include <string>

namespace quizdeck {

struct AnalyticsConfig {
  std::string appKey;
  std::string channel;
  // Base addresses of the vendor's log endpoint ("http://host:port"); the
  // envelope files are posted to <base>/app_logs, the primary first. An
  // empty primary address disables uploading (envelopes are still kept).
  std::string primaryHost;
  std::string fallbackHost;
  // Report policy: 1 uploads on application-level triggers only (this
  // application's choice); 0 every 15 s; 6 every `sendInterval` seconds or in
  // the background; 8 in the background or once a day. Others act as 1.
  int reportPolicy = 1;
  double sendInterval = 90;
  // The application's own wish to encrypt envelopes; the vendor's imprint
  // value "codex" overrides it.
  bool encryptEnabled = false;
  std::string sdkType = "iOS";
  std::string sdkVersion = "4.1.0";
};

}  // namespace quizdeck
