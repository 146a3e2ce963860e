/*
 * Finds the signed-in user's file area under the documents directory and keeps it in step with the
 * session's login. setUp calls initialize and then registers an observer that runs it again when
 * login changes to a different, present value. The destructor unregisters only if setUp ran.
 */
#include "store/OAKFileManager.h"

#include <system_error>

#include "core/OAKUserManager.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "support/SafeName.h"

namespace quizdeck {

OAKFileManager::OAKFileManager() : userManager_(&OAKUserManager::sharedInstence()) {}

OAKFileManager::~OAKFileManager() {
  if (observing_) userManager_->removeLoginObserver(this);
}

void OAKFileManager::setUp() {
  initialize();
  userManager_->addLoginObserver(
      this, [this](const std::optional<std::string>& newValue, const std::optional<std::string>& oldValue) {
        if (newValue && newValue != oldValue) initialize();
      });
  observing_ = true;
}

void OAKFileManager::initialize() {
  // Cleared first, so each early return below leaves no root rather than the previous user's area.
  rootPath_.reset();
  const auto& login = userManager_->login();
  const std::string directoryName = login ? support::safeDirectoryName(*login) : std::string();
  if (directoryName.empty()) return;
  const std::filesystem::path root = platform::paths().documentsDir() / directoryName;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (!std::filesystem::is_directory(root, ec)) {
    log::debug("files: cannot create {}", root.string());
    return;
  }
  rootPath_ = root;
}

}  // namespace quizdeck
