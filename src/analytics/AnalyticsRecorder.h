#pragma once
// The recording side of the analytics: sessions, application events, errors
// and the subsystem's own meta events, kept in a cache file until the
// envelope builder packs them.
//
// Every change is written at once to "analyticsCache.json" in the analytics
// directory, so a crash between recording and packing loses nothing; a cache
// file that cannot be read starts an empty cache (the analytics never stop
// the application). Times are milliseconds since 1970 from the platform
// clock. Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace quizdeck {

class AnalyticsRecorder final {
 public:
  // Reads what an earlier run left in `directory` (created when missing).
  explicit AnalyticsRecorder(std::filesystem::path directory);
  AnalyticsRecorder(const AnalyticsRecorder&) = delete;
  AnalyticsRecorder& operator=(const AnalyticsRecorder&) = delete;

  // Opens a session unless one is open.
  void beginSession();
  // Closes the open session (if any) with its end time and duration.
  void endSession();
  // True once a session was begun in this run.
  bool hasSession() const { return sessionBegun_; }

  // An application event with its attributes (a JSON object or null).
  void event(const std::string& name, const nlohmann::json& attributes = nullptr);
  void error(const std::string& context);
  // The subsystem's own bookkeeping ("__data_size_of", "__evp_file_of").
  void metaEvent(const std::string& name, std::int64_t value, const std::string& label);

  // Ended sessions, events, errors or meta events are waiting.
  bool hasDataToPack() const;
  // Events (with meta events) that the next envelope would carry.
  std::int64_t eventCount() const;
  // The payload's "body" members that come from the recording.
  nlohmann::json body() const;

  // Drops the recorded sessions, events and errors (the envelope would be too
  // large); the open session and the meta events stay.
  void discardData();
  // Drops everything that was packed into an envelope; the open session stays.
  void clearPacked();

 private:
  static std::int64_t nowMs();
  void save() const;

  std::filesystem::path file_;
  nlohmann::json sessions_ = nlohmann::json::array();
  nlohmann::json events_ = nlohmann::json::array();
  nlohmann::json errors_ = nlohmann::json::array();
  nlohmann::json meta_ = nlohmann::json::array();
  nlohmann::json open_;  // the open session, or null
  bool sessionBegun_ = false;
  std::uint64_t sessionSequence_ = 0;
};

}  // namespace quizdeck
