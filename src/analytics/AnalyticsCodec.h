#pragma once
// Reading and writing the analytics wire structures with the Thrift binary
// protocol, in memory.
//
// These are the only analytics functions that throw: Thrift reports every
// failure as an apache::thrift::TException, and the callers (the envelope
// builder, the reply parser, the sandbox) catch it where they decide what a
// failure means. A missing required field is reported as a TProtocolException
// whose text is "Required field 'version' is not set." (with the field's
// name). Reads never allocate more than the input's size for one string or
// container, whatever lengths the input claims. Pure and thread-safe.

#include <string>
#include <string_view>

#include "analytics_types.h"

namespace quizdeck {

class AnalyticsCodec final {
 public:
  AnalyticsCodec() = delete;

  static std::string write(const ANEnvelope& envelope);
  static std::string write(const ANTResponse& response);
  static std::string write(const ANTImprint& imprint);

  // The structure in `bytes`; bytes after the structure's end are ignored.
  static ANEnvelope readEnvelope(std::string_view bytes);
  static ANTResponse readResponse(std::string_view bytes);
  static ANTImprint readImprint(std::string_view bytes);
};

}  // namespace quizdeck
