#pragma once
// QZUserManager: the shared session object of the app, adding to the session
// the profile texts shown after a submission (phone number, company,
// organisation). See OAKUserManager for the write-through rules.

#include <optional>
#include <string>

#include "core/OAKUserManager.h"

namespace quizdeck {

class QZUserManager final : public OAKUserManager {
 public:
  // The shared session object; the same one as OAKUserManager::sharedInstence().
  static QZUserManager& sharedInstence();

  const std::optional<std::string>& phoneNum() const { return phoneNum_; }
  const std::optional<std::string>& company() const { return company_; }
  const std::optional<std::string>& organization() const { return organization_; }

  void setPhoneNum(const std::optional<std::string>& phoneNum);
  void setCompany(const std::optional<std::string>& company);
  void setOrganization(const std::optional<std::string>& organization);

  // Forgets the session (OAKUserManager::clearUser) and the profile texts in
  // memory only: their stored values stay and come back at the next start.
  void clearUser() override;

 private:
  // Loads the session and the profile texts from the preferences.
  QZUserManager();

  std::optional<std::string> phoneNum_;
  std::optional<std::string> company_;
  std::optional<std::string> organization_;
};

}  // namespace quizdeck
