/*
 * Tests the shared user manager's stored profile against the headless preferences store and
 * keychain. Each text setter writes to the store and flushes it, and a failed flush leaves the
 * value in memory unchanged. A new instance reads stored values when `restart()` drops the
 * singleton. `clearUser` empties memory, but on disk it keeps the phone, company and organisation.
 * The device identifier lives in the keychain rather than the preferences. Login observers are
 * told of each change that was held, with the new and old values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/OAKUserManager.h"
#include "core/QZUserManager.h"
#include "platform/Platform.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

using testing::HeadlessTest;
using Text = std::optional<std::string>;

// Every test reaches the manager through `user()`, which always returns the current singleton.
// After `restart()` that is a fresh object built from whatever the store then holds.
class UserManagerTest : public HeadlessTest {
 protected:
  static QZUserManager& user() { return QZUserManager::sharedInstence(); }
  // Returns nullopt when the key is absent. `std::get` throws `bad_variant_access` if the key
  // holds a non-string, such as the bool auto-login flag, so use this only for text keys.
  Text persisted(const std::string& key) {
    const auto& stored = prefs().persisted();
    auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    return std::get<std::string>(it->second);
  }
};

// Pairs a stored key with a setter and getter, so one loop can cover all seven text properties
// with the same checks.
struct TextField {
  const char* key;
  std::function<void(QZUserManager&, const Text&)> set;
  std::function<Text(QZUserManager&)> get;
};

const std::vector<TextField>& textFields() {
  // The table is built once, on first use. The keys must match the stored spellings exactly,
  // because the loading test below writes the same keys directly.
  static const std::vector<TextField> fields = {
      {"OAUserManagerUserId", [](auto& u, const Text& v) { u.setUserId(v); }, [](auto& u) { return u.userId(); }},
      {"OAUserManagerLogin", [](auto& u, const Text& v) { u.setLogin(v); }, [](auto& u) { return u.login(); }},
      {"OAUserManagerDisplayName", [](auto& u, const Text& v) { u.setDisplayName(v); },
       [](auto& u) { return u.displayName(); }},
      {"OAUserManagerPassword", [](auto& u, const Text& v) { u.setPassword(v); },
       [](auto& u) { return u.password(); }},
      {"QZUserManagerPhoneNum", [](auto& u, const Text& v) { u.setPhoneNum(v); },
       [](auto& u) { return u.phoneNum(); }},
      {"QZUserManagerCompany", [](auto& u, const Text& v) { u.setCompany(v); }, [](auto& u) { return u.company(); }},
      {"QZUserManagerOrganiaztion", [](auto& u, const Text& v) { u.setOrganization(v); },
       [](auto& u) { return u.organization(); }},
  };
  return fields;
}

// Nullopt must delete the key, not store an empty string. A key count of zero is the proof.
TEST_F(UserManagerTest, TextSettersWriteThroughAndNoValueRemovesTheKey) {
  for (const auto& field : textFields()) {
    SCOPED_TRACE(field.key);
    // The value embeds the field's own key, so a setter that wrote into another field's key would
    // fail the check on the next line. The non-ASCII prefix checks that multibyte text
    // round-trips.
    field.set(user(), "值 " + std::string(field.key));
    EXPECT_EQ(field.get(user()), "值 " + std::string(field.key));
    EXPECT_EQ(persisted(field.key), "值 " + std::string(field.key));
    field.set(user(), std::nullopt);
    EXPECT_EQ(field.get(user()), std::nullopt);
    EXPECT_EQ(prefs().persisted().count(field.key), 0u);
  }
}

// `failNextSynchronize` makes only the next flush fail. Both a new value and a removal are then
// refused, and the earlier "old" value stays.
TEST_F(UserManagerTest, FailedFlushKeepsTheOldValueInMemory) {
  for (const auto& field : textFields()) {
    SCOPED_TRACE(field.key);
    field.set(user(), "old");
    prefs().failNextSynchronize();
    field.set(user(), "new");
    EXPECT_EQ(field.get(user()), "old");
    prefs().failNextSynchronize();
    field.set(user(), std::nullopt);
    EXPECT_EQ(field.get(user()), "old");
  }
  user().setAutoLogin(true);
  user().setRememberPsw(true);
  // Two failures are armed, one for each of the two boolean setters that follow.
  prefs().failNextSynchronize(2);
  user().setAutoLogin(false);
  user().setRememberPsw(false);
  EXPECT_TRUE(user().autoLogin());
  EXPECT_TRUE(user().rememberPsw());
}

// The values are placed in the store before the first `user()` call in this test, so the instance
// reads them at creation. `RememberPsw` is never written, so it reads as false.
TEST_F(UserManagerTest, StoredValuesAreLoadedAtCreation) {
  prefs().setValue("OAUserManagerUserId", std::string("u1"));
  prefs().setValue("OAUserManagerLogin", std::string("wang"));
  prefs().setValue("OAUserManagerDisplayName", std::string("王小明"));
  prefs().setValue("OAUserManagerPassword", std::string("pw"));
  prefs().setValue("OAUserManagerAutoLogin", true);
  prefs().setValue("QZUserManagerPhoneNum", std::string("138"));
  prefs().setValue("QZUserManagerCompany", std::string("C"));
  prefs().setValue("QZUserManagerOrganiaztion", std::string("O"));
  EXPECT_EQ(user().userId(), "u1");
  EXPECT_EQ(user().login(), "wang");
  EXPECT_EQ(user().displayName(), "王小明");
  EXPECT_EQ(user().password(), "pw");
  EXPECT_TRUE(user().autoLogin());
  EXPECT_FALSE(user().rememberPsw());
  EXPECT_EQ(user().phoneNum(), "138");
  EXPECT_EQ(user().company(), "C");
  EXPECT_EQ(user().organization(), "O");
}

// Shows that `clearUser` empties everything in memory except `rememberPsw`. On disk it removes
// only the id, login, password, display name and auto-login, so a restart brings the profile
// fields back. The UDID is untouched.
TEST_F(UserManagerTest, ClearUserThenRestartBringsBackOnlyTheProfile) {
  user().setUserId("u1");
  user().setLogin("wang");
  user().setPassword("pw");
  user().setDisplayName("王小明");
  user().setPhoneNum("13800000000");
  user().setCompany("C");
  user().setOrganization("O");
  user().setAutoLogin(true);
  user().setRememberPsw(true);
  const std::string udid = user().UDID();

  user().clearUser();
  EXPECT_FALSE(user().userId());
  EXPECT_FALSE(user().login());
  EXPECT_FALSE(user().password());
  EXPECT_FALSE(user().displayName());
  EXPECT_FALSE(user().phoneNum());
  EXPECT_FALSE(user().company());
  EXPECT_FALSE(user().organization());
  EXPECT_FALSE(user().autoLogin());
  EXPECT_TRUE(user().rememberPsw());

  restart();
  EXPECT_FALSE(user().userId());
  EXPECT_FALSE(user().login());
  EXPECT_FALSE(user().password());
  EXPECT_FALSE(user().displayName());
  EXPECT_FALSE(user().autoLogin());
  EXPECT_TRUE(user().rememberPsw());
  EXPECT_EQ(user().phoneNum(), "13800000000");
  EXPECT_EQ(user().company(), "C");
  EXPECT_EQ(user().organization(), "O");
  EXPECT_EQ(user().UDID(), udid);
}

// The pattern requires version nibble 4 and variant 8, 9, A or B, which is the random UUID form,
// with upper-case hex only.
TEST_F(UserManagerTest, DeviceIdentifierIsAStableUpperCaseUUID) {
  const std::string first = user().UDID();
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << first;
  EXPECT_EQ(user().UDID(), first);
  EXPECT_EQ(platform().keychain->passwordForKey("OAUserManagerUDID"), first);

  // Deleting the preferences does not touch the keychain item.
  prefs().removeAll();
  // The removal must reach the store before `restart()`, or the new instance could still see the
  // old keys.
  ASSERT_TRUE(prefs().synchronize());
  restart();
  EXPECT_EQ(user().UDID(), first);
}

// A stored keychain item is used as-is, even when it is not UUID-shaped.
TEST_F(UserManagerTest, DeviceIdentifierComesFromTheKeychainOrIsMadeAfresh) {
  platform().keychain->setPassword("OAUserManagerUDID", "STORED-ID");
  EXPECT_EQ(user().UDID(), "STORED-ID");

  // An empty item counts as none.
  platform().keychain->setPassword("OAUserManagerUDID", "");
  restart();
  const std::string made = user().UDID();
  EXPECT_EQ(made.size(), 36u);
  EXPECT_EQ(platform().keychain->passwordForKey("OAUserManagerUDID"), made);

  // Another installation (a fresh keychain) gets another identifier.
  platform::headless::HeadlessPlatform otherPlatform;
  otherPlatform.install();
  EXPECT_NE(QZUserManager::sharedInstence().UDID(), made);
  // Puts the fixture's own platform back for the rest of the test.
  platform().install();
}

// When the keychain read fails, a new identifier is made and kept for the rest of the process. The
// stored "STORED-ID" is ignored.
TEST_F(UserManagerTest, UnreadableKeychainGivesAFreshIdentifierForTheProcess) {
  platform().keychain->setPassword("OAUserManagerUDID", "STORED-ID");
  platform().keychain->setFailing(true);
  const std::string made = user().UDID();
  EXPECT_NE(made, "STORED-ID");
  EXPECT_EQ(made.size(), 36u);
  EXPECT_EQ(user().UDID(), made);

  // setUDID holds a value only when the keychain took it.
  user().setUDID("NEW-ID");
  EXPECT_EQ(user().UDID(), made);
  platform().keychain->setFailing(false);
  user().setUDID("NEW-ID");
  EXPECT_EQ(user().UDID(), "NEW-ID");
  EXPECT_EQ(platform().keychain->passwordForKey("OAUserManagerUDID"), "NEW-ID");
}

// `QZUserManager` derives from `OAKUserManager`, and both accessors share one instance. A change
// made through either type is visible through the other.
TEST_F(UserManagerTest, BothAccessorsGiveTheSameObject) {
  OAKUserManager& base = OAKUserManager::sharedInstence();
  QZUserManager& derived = QZUserManager::sharedInstence();
  EXPECT_EQ(&base, static_cast<OAKUserManager*>(&derived));
  base.setLogin("wang");
  derived.setPhoneNum("138");
  EXPECT_EQ(derived.login(), "wang");
  EXPECT_EQ(QZUserManager::sharedInstence().phoneNum(), "138");

  // After a reset the first request as OAKUserManager still makes a QZUserManager.
  restart();
  EXPECT_EQ(&OAKUserManager::sharedInstence(), static_cast<OAKUserManager*>(&QZUserManager::sharedInstence()));
  // "138" comes back only if the rebuilt instance is a `QZUserManager` that reads the `QZ` keys.
  EXPECT_EQ(QZUserManager::sharedInstence().phoneNum(), "138");
}

// A call is made only when the held value actually changes and the flush succeeds. `clearUser`
// counts as a change to nullopt.
TEST_F(UserManagerTest, LoginObserversGetNewAndOldValues) {
  using Change = std::pair<Text, Text>;
  std::vector<Change> seen;
  // Only the address of `owner` is used, as the key under which the callback is registered and
  // later removed.
  int owner = 0;
  user().addLoginObserver(&owner, [&](const Text& now, const Text& before) { seen.emplace_back(now, before); });

  user().setLogin("wang");
  user().setLogin("wang");  // unchanged: not told
  prefs().failNextSynchronize();
  user().setLogin("li");  // not held: not told
  user().setLogin("zhao");
  user().clearUser();
  EXPECT_EQ(seen, (std::vector<Change>{{"wang", std::nullopt}, {"zhao", "wang"}, {std::nullopt, "zhao"}}));

  user().removeLoginObserver(&owner);
  user().setLogin("qian");
  EXPECT_EQ(seen.size(), 3u);
}

// Removal during a notification takes effect at once: the second observer is skipped for "wang",
// and nobody is called for "li".
TEST_F(UserManagerTest, LoginObserverMayRemoveObserversWhileCalled) {
  int first = 0;
  int second = 0;
  int firstCalls = 0;
  int secondCalls = 0;
  user().addLoginObserver(&first, [&](const Text&, const Text&) {
    ++firstCalls;
    user().removeLoginObserver(&first);
    user().removeLoginObserver(&second);
  });
  user().addLoginObserver(&second, [&](const Text&, const Text&) { ++secondCalls; });
  user().setLogin("wang");
  user().setLogin("li");
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

}  // namespace
}  // namespace quizdeck
