/*
 * Keeps the app's shared session object and three profile texts beside it. The single instance is
 * created on the first call of sharedInstence, and its constructor reads the three texts from the
 * preferences. Each setter stores through writeThrough first and changes the value in memory only
 * when that succeeds. clearUser empties memory after the base class clears the session.
 */
#include "core/QZUserManager.h"

#include <memory>

#include "platform/Platform.h"
#include "platform/SharedInstance.h"

namespace quizdeck {
namespace {

constexpr const char* kPhoneNumKey = "QZUserManagerPhoneNum";
constexpr const char* kCompanyKey = "QZUserManagerCompany";
// Spelt so in stored preferences; do not correct.
constexpr const char* kOrganizationKey = "QZUserManagerOrganiaztion";

platform::SharedInstance<QZUserManager>& shared() {
  static platform::SharedInstance<QZUserManager> instance;
  return instance;
}

}  // namespace

QZUserManager& QZUserManager::sharedInstence() {
  // The factory calls new directly because the constructor is private, which std::make_unique
  // could not reach.
  return shared().get([] { return std::unique_ptr<QZUserManager>(new QZUserManager()); });
}

QZUserManager::QZUserManager() {
  auto& prefs = platform::preferences();
  phoneNum_ = prefs.stringForKey(kPhoneNumKey);
  company_ = prefs.stringForKey(kCompanyKey);
  organization_ = prefs.stringForKey(kOrganizationKey);
}

void QZUserManager::setPhoneNum(const std::optional<std::string>& phoneNum) {
  if (writeThrough(kPhoneNumKey, phoneNum)) phoneNum_ = phoneNum;
}

void QZUserManager::setCompany(const std::optional<std::string>& company) {
  if (writeThrough(kCompanyKey, company)) company_ = company;
}

void QZUserManager::setOrganization(const std::optional<std::string>& organization) {
  if (writeThrough(kOrganizationKey, organization)) organization_ = organization;
}

void QZUserManager::clearUser() {
  OAKUserManager::clearUser();
  phoneNum_.reset();
  company_.reset();
  organization_.reset();
}

}  // namespace quizdeck
