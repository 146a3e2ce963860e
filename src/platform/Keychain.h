#pragma once
// The secure credential store: generic-password text items by key. The items
// live apart from the preferences, so deleting the preferences keeps them.
// Main thread only.

#include <optional>
#include <string>

namespace quizdeck::platform {

class Keychain {
 public:
  Keychain() = default;
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;
  virtual ~Keychain() = default;
  // The stored text, or nothing when absent or unreadable.
  virtual std::optional<std::string> passwordForKey(const std::string& key) = 0;
  // Stores the text durably; false when it could not be stored.
  virtual bool setPassword(const std::string& key, const std::string& value) = 0;
  virtual bool removePassword(const std::string& key) = 0;
};

}  // namespace quizdeck::platform
