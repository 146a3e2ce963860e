/*
 * Keeps preferences and keychain items in maps so tests can read them back and force their failure
 * paths.
 */
#include "platform/headless/MemoryStores.h"

namespace quizdeck::platform::headless {

std::optional<PreferenceValue> MemoryPreferences::valueForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPreferences::setValue(const std::string& key, PreferenceValue value) {
  values_[key] = std::move(value);
}

void MemoryPreferences::removeObjectForKey(const std::string& key) { values_.erase(key); }

// Every call is counted, including failed ones. A failing call leaves persisted_ at the last good
// snapshot. Example: failNextSynchronize(2) makes two calls fail and lets the third succeed.
bool MemoryPreferences::synchronize() {
  ++synchronizeCount_;
  if (failures_ > 0) {
    --failures_;
    return false;
  }
  persisted_ = values_;
  return true;
}

std::optional<std::string> MemoryKeychain::passwordForKey(const std::string& key) {
  // While failing, a read gives nullopt just as a missing key does.
  if (failing_) return std::nullopt;
  auto it = items_.find(key);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

bool MemoryKeychain::setPassword(const std::string& key, const std::string& value) {
  if (failing_) return false;
  items_[key] = value;
  return true;
}

bool MemoryKeychain::removePassword(const std::string& key) {
  if (failing_) return false;
  // Removing an absent key still reports success.
  items_.erase(key);
  return true;
}

}  // namespace quizdeck::platform::headless
