#pragma once
// OAKUserManager: the signed-in user's session (user id, sign-on name,
// password, display name, sign-on options) and this device's identifier.
//
// There is one session object in the process, a QZUserManager (which adds
// the profile texts); sharedInstence() here and QZUserManager::sharedInstence()
// give that same object. It lives until the platform is reinstalled.
//
// Every setter writes through to the preferences store: the key is written
// (no value removes it), the store is flushed, and only when the flush
// succeeds is the value held in memory replaced; after a failed flush the
// getter keeps returning the old value. The device identifier lives in the
// keychain so that it survives deleting the preferences.
//
// Main thread only (the one-time creation is safe from any thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quizdeck {

class OAKUserManager {
 public:
  using LoginObserver =
      std::function<void(const std::optional<std::string>& newValue, const std::optional<std::string>& oldValue)>;

  virtual ~OAKUserManager() = default;
  OAKUserManager(const OAKUserManager&) = delete;
  OAKUserManager& operator=(const OAKUserManager&) = delete;

  // The shared session object (a QZUserManager), created on first request
  // from what the preferences hold.
  static OAKUserManager& sharedInstence();

  const std::optional<std::string>& userId() const { return userId_; }
  const std::optional<std::string>& login() const { return login_; }
  const std::optional<std::string>& displayName() const { return displayName_; }
  // Kept as plain text in the preferences, as the sign-on screen expects.
  const std::optional<std::string>& password() const { return password_; }
  bool autoLogin() const { return autoLogin_; }
  bool rememberPsw() const { return rememberPsw_; }

  // This device's identifier: an upper-case UUID text (8-4-4-4-12 hex digits),
  // read from the keychain item "OAUserManagerUDID" on first use, or made
  // from a random UUID and stored there when the item is empty or cannot be
  // read (a failed store is ignored; the identifier holds for this process).
  const std::string& UDID();
  // Stores `udid` in the keychain; holds it only when that succeeded.
  void setUDID(const std::string& udid);

  void setUserId(const std::optional<std::string>& userId);
  // Observers of `login` are told after every call that changed the value
  // held in memory (also to none).
  void setLogin(const std::optional<std::string>& login);
  void setDisplayName(const std::optional<std::string>& displayName);
  void setPassword(const std::optional<std::string>& password);
  void setAutoLogin(bool autoLogin);
  void setRememberPsw(bool rememberPsw);

  // Forgets the signed-in user: user id, password, sign-on name and display
  // name are removed and auto sign-on is turned off (all written through);
  // rememberPsw and the device identifier stay.
  virtual void clearUser();

  // Calls `observer(new, old)` after each change of `login`, until
  // removeLoginObserver(owner). One observer per owner; adding again
  // replaces it. An observer may add or remove observers while called.
  void addLoginObserver(const void* owner, LoginObserver observer);
  void removeLoginObserver(const void* owner);

 protected:
  // Loads the session fields from the preferences (absent keys give none,
  // absent booleans false). The device identifier is read on first use.
  OAKUserManager();

  // Writes `value` under `key` (none removes it) and flushes; true when the
  // flush succeeded.
  static bool writeThrough(const std::string& key, const std::optional<std::string>& value);
  static bool writeThrough(const std::string& key, bool value);

 private:
  struct ObserverEntry {
    const void* owner;
    std::shared_ptr<LoginObserver> observer;
  };

  std::optional<std::string> userId_;
  std::optional<std::string> login_;
  std::optional<std::string> displayName_;
  std::optional<std::string> password_;
  std::string udid_;
  bool autoLogin_ = false;
  bool rememberPsw_ = false;
  std::vector<ObserverEntry> loginObservers_;
};

}  // namespace quizdeck
