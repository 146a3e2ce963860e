#pragma once
// The persisted gateway identity: the signed-on user's id and the current
// session key with the moment it was stored. One shared instance, loaded
// from the preferences store on first use and written through on every
// change. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Preferences.h"

namespace quizdeck {

class KELUserDefault final {
 public:
  using Observer = std::function<void(const std::optional<std::string>& value)>;
  using ObserverId = int;

  // The gateway treats a key older than four hours as stale.
  static constexpr double kSessionKeyLifetime = 14400;

  // Reads "KELUserId", "KELSessionKey" and "KELSessionKeyDate" from the
  // installed platform's preferences.
  KELUserDefault();
  KELUserDefault(const KELUserDefault&) = delete;
  KELUserDefault& operator=(const KELUserDefault&) = delete;

  static KELUserDefault& sharedUserDefault();
  // Whether the shared instance exists now (it is made on first use).
  static bool hasSharedUserDefault();

  const std::optional<std::string>& userId() const { return userId_; }
  const std::optional<std::string>& sessionKey() const { return sessionKey_; }
  const std::optional<platform::Date>& sessionKeyDate() const { return sessionKeyDate_; }

  // Writes the id under "KELUserId" (absent removes it) and flushes. Only a
  // successful flush replaces the id held here and tells the observers; a
  // failed one leaves it unchanged (the store may hold the new value).
  // Returns whether the flush worked.
  bool setUserId(const std::optional<std::string>& userId);
  // Writes the key under "KELSessionKey" (absent removes it) and the current
  // time under "KELSessionKeyDate", flushes; as setUserId() otherwise.
  bool setSessionKey(const std::optional<std::string>& sessionKey);
  // True when the key has no date or its date is more than 14400 seconds old
  // (exactly 14400 is still fresh).
  bool shouldUpdateSessionKey() const;
  // Removes id and key through the setters and forgets the key's date.
  void clearUserCenter();

  // Observers receive the new value after each successful change.
  ObserverId addUserIdObserver(Observer observer);
  ObserverId addSessionKeyObserver(Observer observer);
  void removeObserver(ObserverId id);

 private:
  void tell(bool sessionKey, const std::optional<std::string>& value);

  std::optional<std::string> userId_;
  std::optional<std::string> sessionKey_;
  std::optional<platform::Date> sessionKeyDate_;
  struct Entry {
    ObserverId id;
    bool sessionKey;
    std::shared_ptr<Observer> fn;
  };
  std::vector<Entry> observers_;
  ObserverId nextId_ = 1;
};

}  // namespace quizdeck
