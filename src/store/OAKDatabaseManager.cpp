/*
 * Works out where the signed-in user's database file lives and keeps that user's schema version in
 * the preferences. The constructor only fixes the file name and the session. setUp runs initialize
 * and then registers a login observer, which the destructor removes only if setUp ran. Each change
 * of login to a new, present value runs initialize again. initialize clears the path first, so a
 * failed step never leaves the previous user's file selected.
 */
#include "store/OAKDatabaseManager.h"

#include <system_error>

#include "core/OAKUserManager.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "support/SafeName.h"

namespace quizdeck {

OAKDatabaseManager::OAKDatabaseManager()
    : dbName_(platform::device().bundleName() + ".sqlite"), userManager_(&OAKUserManager::sharedInstence()) {}

OAKDatabaseManager::~OAKDatabaseManager() {
  // observing_ guards the removal: a manager whose setUp never ran registered nothing.
  if (observing_) userManager_->removeLoginObserver(this);
}

void OAKDatabaseManager::setUp() {
  initialize();
  userManager_->addLoginObserver(
      this, [this](const std::optional<std::string>& newValue, const std::optional<std::string>& oldValue) {
        loginChanged(newValue, oldValue);
      });
  observing_ = true;
}

void OAKDatabaseManager::loginChanged(const std::optional<std::string>& newValue,
                                      const std::optional<std::string>& oldValue) {
  // Both values are optionals. Signing out (newValue absent) or getting the same login again
  // leaves the path where it is.
  if (newValue && newValue != oldValue) initialize();
}

void OAKDatabaseManager::initialize() {
  dbPath_.reset();
  const auto& login = userManager_->login();
  const std::string directoryName = login ? support::safeDirectoryName(*login) : std::string();
  if (directoryName.empty()) {
    log::debug("database: no signed-in user, no database file");
    return;
  }
  const std::filesystem::path directory = platform::paths().documentsDir() / directoryName;
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (!std::filesystem::is_directory(directory, ec)) {
    log::debug("database: cannot create {}", directory.string());
    return;
  }
  // The path is set only after the directory is confirmed to exist, so a present dbPath always has
  // its parent directory.
  dbPath_ = directory / dbName_;
}

std::optional<double> OAKDatabaseManager::dbversion() const {
  const auto& login = userManager_->login();
  if (!login) return std::nullopt;
  return platform::preferences().doubleForKey(*login + "_dbversion");
}

bool OAKDatabaseManager::setDbversion(double version) {
  const auto& login = userManager_->login();
  if (!login) return false;
  auto& prefs = platform::preferences();
  prefs.setValue(*login + "_dbversion", version);
  return prefs.synchronize();
}

}  // namespace quizdeck
