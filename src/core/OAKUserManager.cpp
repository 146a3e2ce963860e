/*
 * Implements the session store. The constructor loads each session field from the preferences.
 * Each setter writes its key through and flushes before replacing the value held in memory. The
 * device identifier is read from, or created in, the keychain on first use. Only the login setter
 * notifies observers, and it walks a copy of the list so that observers may change it. The shared
 * instance is the one from QZUserManager.
 */
#include "core/OAKUserManager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "core/QZUserManager.h"
#include "platform/Platform.h"

namespace quizdeck {
namespace {

constexpr const char* kUserIdKey = "OAUserManagerUserId";
constexpr const char* kLoginKey = "OAUserManagerLogin";
constexpr const char* kDisplayNameKey = "OAUserManagerDisplayName";
constexpr const char* kPasswordKey = "OAUserManagerPassword";
constexpr const char* kUDIDKey = "OAUserManagerUDID";
constexpr const char* kAutoLoginKey = "OAUserManagerAutoLogin";
constexpr const char* kRememberPswKey = "OAUserManagerRememberPsw";

// A random (version 4) UUID in its canonical upper-case text form.
std::string makeUUID() {
  std::random_device source;
  std::array<std::uint8_t, 16> bytes{};
  // Each 32-bit draw fills four bytes, low byte first, so four draws cover all 16.
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t word = source();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

OAKUserManager& OAKUserManager::sharedInstence() { return QZUserManager::sharedInstence(); }

OAKUserManager::OAKUserManager() {
  auto& prefs = platform::preferences();
  login_ = prefs.stringForKey(kLoginKey);
  password_ = prefs.stringForKey(kPasswordKey);
  userId_ = prefs.stringForKey(kUserIdKey);
  displayName_ = prefs.stringForKey(kDisplayNameKey);
  autoLogin_ = prefs.boolForKey(kAutoLoginKey).value_or(false);
  rememberPsw_ = prefs.boolForKey(kRememberPswKey).value_or(false);
}

bool OAKUserManager::writeThrough(const std::string& key, const std::optional<std::string>& value) {
  auto& prefs = platform::preferences();
  prefs.setString(key, value);
  return prefs.synchronize();
}

bool OAKUserManager::writeThrough(const std::string& key, bool value) {
  auto& prefs = platform::preferences();
  prefs.setValue(key, value);
  return prefs.synchronize();
}

const std::string& OAKUserManager::UDID() {
  // Once cached, the keychain is not read again; only a successful setUDID() changes the value.
  if (!udid_.empty()) return udid_;
  auto& keychain = platform::keychain();
  // An empty stored item counts as missing and gets a fresh identifier.
  if (auto stored = keychain.passwordForKey(kUDIDKey); stored && !stored->empty()) {
    udid_ = *stored;
    return udid_;
  }
  udid_ = makeUUID();
  // A failed store is ignored: the identifier still holds for this process.
  (void)keychain.setPassword(kUDIDKey, udid_);
  return udid_;
}

void OAKUserManager::setUDID(const std::string& udid) {
  if (platform::keychain().setPassword(kUDIDKey, udid)) udid_ = udid;
}

void OAKUserManager::setUserId(const std::optional<std::string>& userId) {
  if (writeThrough(kUserIdKey, userId)) userId_ = userId;
}

void OAKUserManager::setLogin(const std::optional<std::string>& login) {
  // The key is written and flushed even when unchanged; observers run only when the flush
  // succeeded and the value differs, so setting "a" twice notifies once.
  if (!writeThrough(kLoginKey, login) || login == login_) return;
  std::optional<std::string> old = std::move(login_);
  login_ = login;
  // Observers may add or remove observers: walk a snapshot and skip any
  // removed (or replaced) meanwhile.
  const auto snapshot = loginObservers_;
  for (const auto& entry : snapshot) {
    const bool stillRegistered = std::any_of(loginObservers_.begin(), loginObservers_.end(), [&](const auto& e) {
      // Matching on owner and observer pointer skips an owner whose observer was replaced during
      // the walk; the snapshot's shared pointer keeps a removed observer alive while it is
      // checked.
      return e.owner == entry.owner && e.observer == entry.observer;
    });
    if (stillRegistered) (*entry.observer)(login_, old);
  }
}

void OAKUserManager::setDisplayName(const std::optional<std::string>& displayName) {
  if (writeThrough(kDisplayNameKey, displayName)) displayName_ = displayName;
}

void OAKUserManager::setPassword(const std::optional<std::string>& password) {
  if (writeThrough(kPasswordKey, password)) password_ = password;
}

void OAKUserManager::setAutoLogin(bool autoLogin) {
  if (writeThrough(kAutoLoginKey, autoLogin)) autoLogin_ = autoLogin;
}

void OAKUserManager::setRememberPsw(bool rememberPsw) {
  if (writeThrough(kRememberPswKey, rememberPsw)) rememberPsw_ = rememberPsw;
}

void OAKUserManager::clearUser() {
  // Login observers run after the user id and password are cleared, but before the display name
  // and auto sign-on are.
  setUserId(std::nullopt);
  setPassword(std::nullopt);
  setLogin(std::nullopt);
  setDisplayName(std::nullopt);
  setAutoLogin(false);
}

void OAKUserManager::addLoginObserver(const void* owner, LoginObserver observer) {
  // Removing first keeps one entry per owner; the new entry goes last, so observers run in order
  // of their latest registration.
  removeLoginObserver(owner);
  loginObservers_.push_back({owner, std::make_shared<LoginObserver>(std::move(observer))});
}

void OAKUserManager::removeLoginObserver(const void* owner) {
  std::erase_if(loginObservers_, [owner](const auto& e) { return e.owner == owner; });
}

}  // namespace quizdeck
