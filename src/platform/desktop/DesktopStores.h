#pragma once
// The desktop preferences store and keychain.
//
// PlistPreferences keeps every value in memory and writes the whole store as
// an XML property list on synchronize(): a temporary file beside it, fsync,
// rename, mode 0600 (passwords and session keys are stored in it, so only the
// owner may read it). A kill during a write leaves the old or the new file.
//
// FileKeychain keeps its items in one JSON file of mode 0600, apart from the
// preferences, so deleting the preferences file keeps the device identifier.
// Each change is written at once, atomically.

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/Keychain.h"
#include "platform/Preferences.h"

namespace quizdeck::platform::desktop {

// The names of the two stores inside the data directory; every desktop
// program (the app, the support tool) uses the same files.
inline constexpr const char* kPreferencesFileName = "Preferences.plist";
inline constexpr const char* kKeychainFileName = "Keychain.json";

class PlistPreferences final : public Preferences {
 public:
  // Loads `file` when it exists and parses; an unreadable file starts empty
  // (and is logged) rather than stopping the application.
  explicit PlistPreferences(std::filesystem::path file);
  std::optional<PreferenceValue> valueForKey(const std::string& key) const override;
  void setValue(const std::string& key, PreferenceValue value) override;
  void removeObjectForKey(const std::string& key) override;
  bool synchronize() override;
  void removeAll() override { values_.clear(); }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::map<std::string, PreferenceValue> values_;
};

class FileKeychain final : public Keychain {
 public:
  explicit FileKeychain(std::filesystem::path file);
  std::optional<std::string> passwordForKey(const std::string& key) override;
  bool setPassword(const std::string& key, const std::string& value) override;
  bool removePassword(const std::string& key) override;

 private:
  bool store(const nlohmann::json& items);
  nlohmann::json load() const;
  std::filesystem::path file_;
};

}  // namespace quizdeck::platform::desktop
