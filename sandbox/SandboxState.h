#pragma once
// The organisation's data as the sandbox keeps it: the demo catalogue read
// from the data directory (users, exams with their assignments, earlier
// results) and what changes while it runs (exam states per user, results of
// submissions, sign-up progress, issued session keys). The changing part is
// written to the state file (atomically: temporary file, then rename) after
// every change, so a restarted sandbox continues where it stopped.
//
// Settings that tests change at run time (POST /__sandbox/config) live here
// too; they are not persisted and a reset restores their defaults.
//
// Thread-safe: every access runs under one lock through read()/write().

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace quizdeck::sandbox {

struct SandboxCatalog {
  nlohmann::json users = nlohmann::json::array();  // as in data/users.json
  nlohmann::json exams = nlohmann::json::array();  // "exams" of data/exams.json
  std::string notice;                              // "notice" of data/exams.json
  nlohmann::json results = nlohmann::json::object();  // data/results.json: userid -> [results]

  // Reads the catalogue from `dataDir`; on failure returns false and says why.
  static bool load(const std::string& dataDir, SandboxCatalog& catalog, std::string& error);

  const nlohmann::json* userById(const std::string& userId) const;
  const nlohmann::json* userByLogin(const std::string& login) const;
  const nlohmann::json* examById(const std::string& examId) const;
};

class SandboxState final {
 public:
  // Loads `statePath` when it exists and holds a state, else starts fresh from
  // the catalogue. An empty path keeps the state in memory only.
  SandboxState(SandboxCatalog catalog, std::string statePath);

  SandboxState(const SandboxState&) = delete;
  SandboxState& operator=(const SandboxState&) = delete;

  static nlohmann::json defaultConfig();

  const SandboxCatalog& catalog() const { return catalog_; }

  // Runs f(const json& data, const json& config) under the lock.
  template <class F>
  auto read(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(static_cast<const nlohmann::json&>(data_), static_cast<const nlohmann::json&>(config_));
  }

  // Runs f(json& data, json& config) under the lock, then saves the state file.
  template <class F>
  auto write(F&& f) {
    std::lock_guard lock(mutex_);
    struct SaveOnExit {
      SandboxState& state;
      ~SaveOnExit() { state.saveLocked(); }
    } save{*this};
    return f(data_, config_);
  }

  // Back to the fresh demo state and the default settings.
  void reset();

 private:
  nlohmann::json freshData() const;
  void saveLocked();

  const SandboxCatalog catalog_;
  const std::string statePath_;
  mutable std::mutex mutex_;
  nlohmann::json data_;
  nlohmann::json config_;
};

}  // namespace quizdeck::sandbox
