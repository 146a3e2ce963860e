#pragma once
// In-memory preferences and keychain. Both can be told to fail, so the
// failure paths of their users are testable.

#include <map>
#include <string>

#include "platform/Keychain.h"
#include "platform/Preferences.h"

namespace quizdeck::platform::headless {

class MemoryPreferences final : public Preferences {
 public:
  std::optional<PreferenceValue> valueForKey(const std::string& key) const override;
  void setValue(const std::string& key, PreferenceValue value) override;
  void removeObjectForKey(const std::string& key) override;
  bool synchronize() override;
  void removeAll() override { values_.clear(); }

  // The next `count` synchronize() calls report failure.
  void failNextSynchronize(int count = 1) { failures_ = count; }
  int synchronizeCount() const { return synchronizeCount_; }
  // What the last successful synchronize() stored ("on disk").
  const std::map<std::string, PreferenceValue>& persisted() const { return persisted_; }

 private:
  std::map<std::string, PreferenceValue> values_;
  std::map<std::string, PreferenceValue> persisted_;
  int failures_ = 0;
  int synchronizeCount_ = 0;
};

class MemoryKeychain final : public Keychain {
 public:
  std::optional<std::string> passwordForKey(const std::string& key) override;
  bool setPassword(const std::string& key, const std::string& value) override;
  bool removePassword(const std::string& key) override;
  // While failing, reads give nothing and writes report failure.
  void setFailing(bool failing) { failing_ = failing; }

 private:
  std::map<std::string, std::string> items_;
  bool failing_ = false;
};

}  // namespace quizdeck::platform::headless
