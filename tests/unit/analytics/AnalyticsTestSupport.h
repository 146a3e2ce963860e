#pragma once
// Shared pieces of the analytics tests: a scripted log endpoint, replies and
// envelope files made to measure.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "analytics/AnalyticsCodec.h"
#include "analytics/AnalyticsEnvelope.h"
#include "analytics/AnalyticsPayloadBuild.h"
#include "gateway/CryptoPrimitives.h"
#include "platform/headless/ManualMainLoop.h"
#include "platform/headless/ScriptedHttpQueue.h"

namespace quizdeck::testing {

// What the vendor's log endpoint answers to one post; a reply with an error
// text stands for a refused connection.
struct AnalyticsReply {
  long status = 0;
  std::string contentType;
  std::string body;
  std::string error;
};

// Plays the log endpoint on the scripted request queue of the platform:
// answers each post with the next scripted reply (the last one repeats) and
// records what was posted.
class ScriptedLogEndpoint final {
 public:
  struct Posted {
    std::string url;
    std::string body;
    platform::HttpHeaders headers;
    std::string header(const std::string& name) const {
      for (const auto& [n, v] : headers)
        if (n == name) return v;
      return {};
    }
  };

  ScriptedLogEndpoint(std::shared_ptr<platform::headless::ScriptedHttpQueue> queue,
                      std::vector<AnalyticsReply> replies)
      : queue_(std::move(queue)), replies_(std::move(replies)) {}

  // Runs the loop, answering the posts as they come, until none is waiting.
  void serve(platform::headless::ManualMainLoop& loop) {
    loop.runUntilIdle();
    for (auto pending = queue_->pending(); !pending.empty(); pending = queue_->pending()) {
      const auto& op = pending.front();
      posted_.push_back({op->request.url, op->request.body.value_or(""), op->request.headers});
      AnalyticsReply reply;
      if (!replies_.empty()) {
        reply = replies_.front();
        if (replies_.size() > 1) replies_.erase(replies_.begin());
      }
      if (!reply.error.empty()) {
        queue_->answer(op, 0, platform::http_error::kCannotConnectToHost);
      } else {
        queue_->answer(op, static_cast<int>(reply.status), platform::http_error::kCannotConnectToHost, reply.body,
                       reply.contentType);
      }
      loop.runUntilIdle();
    }
  }
  const std::vector<Posted>& posted() const { return posted_; }

 private:
  std::shared_ptr<platform::headless::ScriptedHttpQueue> queue_;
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
