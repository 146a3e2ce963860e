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
// Saving does not hold that lock while the file is written, and writers that
// arrive while a save is under way share the next one: many candidates
// submitting at once cost a few saves, not one each, and readers (the exam
// list, the session-key check) are not kept waiting for the disk.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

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

  // Runs f(json& data, json& config) under the lock, then returns once the
  // state file holds the change (a reply that tells of a change is sent only
  // after it is saved, so a restart never forgets what a client was told).
  template <class F>
  auto write(F&& f) {
    using Result = decltype(f(data_, config_));
    if constexpr (std::is_void_v<Result>) {
      saveThrough(changeLocked([&] { f(data_, config_); }));
    } else {
      std::optional<Result> result;
      saveThrough(changeLocked([&] { result.emplace(f(data_, config_)); }));
      return std::move(*result);
    }
  }

  // Back to the fresh demo state and the default settings.
  void reset();

 private:
  nlohmann::json freshData() const;

  // Runs `change` under the lock and numbers it; returns its number.
  template <class Change>
  uint64_t changeLocked(Change&& change) {
    std::lock_guard lock(mutex_);
    change();
    return ++changes_;
  }

  // Returns once the state file holds change number `change` (at once
  // without a state file). One save at a time; a save takes the state as it
  // is when it starts, so it also covers every change numbered before then.
  void saveThrough(uint64_t change);
  bool writeFile(const std::string& text) const;

  const SandboxCatalog catalog_;
  const std::string statePath_;
  mutable std::mutex mutex_;
  nlohmann::json data_;
  nlohmann::json config_;
  uint64_t changes_ = 0;  // under mutex_: changes made so far

  std::mutex saveMutex_;  // one save at a time, taken before mutex_
  uint64_t saved_ = 0;    // under saveMutex_: changes the state file holds
};

}  // namespace quizdeck::sandbox
