#pragma once
// Shared pieces of the analytics tests: a scripted transport, replies and
// envelope files made to measure.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <zlib.h>

#include "analytics/AnalyticsCodec.h"
#include "analytics/AnalyticsEnvelope.h"
#include "analytics/AnalyticsPayloadBuild.h"
#include "analytics/AnalyticsTransport.h"
#include "gateway/CryptoPrimitives.h"

namespace quizdeck::testing {

// Answers each post with the next scripted reply (the last one repeats) and
// records what was posted.
class ScriptedTransport final : public AnalyticsTransport {
 public:
  struct Posted {
    std::string url;
    std::string body;
    Headers headers;
    std::string header(const std::string& name) const {
      for (const auto& [n, v] : headers)
        if (n == name) return v;
      return {};
    }
  };

  explicit ScriptedTransport(std::vector<AnalyticsReply> replies = {}) : replies_(std::move(replies)) {}
  AnalyticsReply post(const std::string& url, const std::string& body, const Headers& headers) override {
    std::lock_guard lock(mutex_);
    posted_.push_back({url, body, headers});
    if (replies_.empty()) return {};
    const auto reply = replies_.size() > 1 ? replies_.front() : replies_.back();
    if (replies_.size() > 1) replies_.erase(replies_.begin());
    return reply;
  }
  std::vector<Posted> posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AnalyticsReply> replies_;
  std::vector<Posted> posted_;
};

inline ANTImprintValue imprintValue(const std::string* value, std::int64_t ts, const std::string& guid) {
  ANTImprintValue v;
  if (value) v.__set_value(*value);
  v.ts = ts;
  v.guid = guid;
  return v;
}

// An imprint with the given name/value pairs (a value "\x01unset" leaves the
// value out) and a correct checksum.
inline ANTImprint soundImprint(const std::vector<std::pair<std::string, std::string>>& entries, int version = 3) {
  ANTImprint imprint;
  std::int64_t ts = 1700000000000;
  for (const auto& [name, value] : entries) {
    const bool unset = value == "\x01unset";
    imprint.property[name] = imprintValue(unset ? nullptr : &value, ts++, "g-" + name);
  }
  imprint.version = version;
  imprint.checksum = AnalyticsPayloadBuild::imprintChecksum(imprint);
  return imprint;
}

inline std::string replyBytes(int respCode, const ANTImprint* imprint = nullptr) {
  ANTResponse response;
  response.resp_code = respCode;
  if (imprint) response.__set_imprint(*imprint);
  return AnalyticsCodec::write(response);
}

inline AnalyticsReply okReply(const ANTImprint* imprint = nullptr) {
  return {200, "application/thrift", replyBytes(1, imprint), ""};
}

inline std::string inflate(const std::string& compressed, std::size_t size) {
  std::string out(size, '\0');
  uLongf outSize = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                 reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK)
    return "<inflate failed>";
  out.resize(outSize);
  return out;
}

inline void writeBytes(const std::filesystem::path& file, std::size_t size) {
  std::ofstream out(file, std::ios::binary);
  out << std::string(size, 'x');
}

inline std::vector<std::string> envelopeNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(AnalyticsEnvelope::directory())) {
    const auto name = entry.path().filename().string();
    if (name.ends_with("_envelope.log")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quizdeck::testing
