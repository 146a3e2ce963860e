/*
 * Holds the user id and session key in memory, read once from the platform preferences when
 * constructed; each setter writes and flushes the store before changing the in-memory copy and
 * telling observers. Both static accessors consult the one function-local SharedInstance.
 * Observers share one list, each tagged with the value it watches.
 */
#include "gateway/KELUserDefault.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/SharedInstance.h"

namespace quizdeck {
namespace {
constexpr const char* kUserIdKey = "KELUserId";
constexpr const char* kSessionKeyKey = "KELSessionKey";
constexpr const char* kSessionKeyDateKey = "KELSessionKeyDate";

platform::SharedInstance<KELUserDefault>& instance() {
  static platform::SharedInstance<KELUserDefault> shared;
  return shared;
}
}  // namespace

KELUserDefault& KELUserDefault::sharedUserDefault() { return instance().get(); }
bool KELUserDefault::hasSharedUserDefault() { return instance().exists(); }

KELUserDefault::KELUserDefault() {
  auto& prefs = platform::preferences();
  userId_ = prefs.stringForKey(kUserIdKey);
  sessionKey_ = prefs.stringForKey(kSessionKeyKey);
  sessionKeyDate_ = prefs.dateForKey(kSessionKeyDateKey);
}


bool KELUserDefault::setUserId(const std::optional<std::string>& userId) {
  auto& prefs = platform::preferences();
  prefs.setString(kUserIdKey, userId);
  if (!prefs.synchronize()) return false;
  userId_ = userId;
  tell(false, userId_);
  return true;
}

bool KELUserDefault::setSessionKey(const std::optional<std::string>& sessionKey) {
  auto& prefs = platform::preferences();
  // One timestamp is written to the store and kept in memory, so both agree on the key's date.
  const platform::Date now{platform::clock().now()};
  prefs.setString(kSessionKeyKey, sessionKey);
  prefs.setValue(kSessionKeyDateKey, now);
  if (!prefs.synchronize()) return false;
  sessionKey_ = sessionKey;
  sessionKeyDate_ = now;
  tell(true, sessionKey_);
  return true;
}

bool KELUserDefault::shouldUpdateSessionKey() const {
  // No date, because none was stored or clearUserCenter() dropped it, forces a refresh.
  if (!sessionKeyDate_) return true;
  return platform::clock().now() - sessionKeyDate_->secondsSince1970 > kSessionKeyLifetime;
}

void KELUserDefault::clearUserCenter() {
  setUserId(std::nullopt);
  setSessionKey(std::nullopt);
  // setSessionKey(nullopt) stored the current time as the date; resetting it afterwards makes
  // shouldUpdateSessionKey() return true at once.
  sessionKeyDate_.reset();
}

KELUserDefault::ObserverId KELUserDefault::addUserIdObserver(Observer observer) {
  observers_.push_back({nextId_, false, std::make_shared<Observer>(std::move(observer))});
  return nextId_++;
}

KELUserDefault::ObserverId KELUserDefault::addSessionKeyObserver(Observer observer) {
  observers_.push_back({nextId_, true, std::make_shared<Observer>(std::move(observer))});
  return nextId_++;
}

void KELUserDefault::removeObserver(ObserverId id) {
  std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
}

void KELUserDefault::tell(bool sessionKey, const std::optional<std::string>& value) {
  // Iterating a copy lets an observer add or remove observers during its call. The check below
  // skips any entry removed by an earlier observer in this round, and the shared_ptr copies keep
  // each function alive while it runs.
  const auto snapshot = observers_;
  for (const Entry& entry : snapshot) {
    const bool still = std::any_of(observers_.begin(), observers_.end(),
                                   [&](const Entry& e) { return e.id == entry.id; });
    if (still && entry.sessionKey == sessionKey) (*entry.fn)(value);
  }
}

}  // namespace quizdeck
