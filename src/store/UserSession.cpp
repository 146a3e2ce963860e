#include "store/UserSession.h"

#include <system_error>

#include "core/QZUserManager.h"
#include "gateway/KELUserDefault.h"
#include "platform/Platform.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "support/Log.h"
#include "support/SafeName.h"

namespace quizdeck {
namespace {

UserSession* living = nullptr;

}  // namespace

UserSession* UserSession::current() { return living; }

UserSession::UserSession(QZUserManager& user, KELUserDefault& gateway)
    : user_(user), gateway_(gateway), login_(user.login()) {
  if (living) log::debug("session: a second session begins while one lives; the newer one is current");
  database_.reset(new QZDatabase());
  files_.reset(new QZFileManager());
  if (login_ && !login_->empty()) {
    const auto directory = platform::paths().cachesDir() / support::safeDirectoryName(*login_) / "images";
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (!ec) imageCacheDir_ = directory;
  }
  living = this;
}

UserSession::~UserSession() {
  if (living == this) living = nullptr;
}

void UserSession::signOut() {
  if (living == this) living = nullptr;
  // The stores let go of the user's files first: they watch the login that
  // is about to be cleared.
  files_.reset();
  database_.reset();
  user_.clearUser();
  // clearUser() keeps the profile texts on disk; they are this user's and
  // must not greet the next one.
  user_.setPhoneNum(std::nullopt);
  user_.setCompany(std::nullopt);
  user_.setOrganization(std::nullopt);
  gateway_.clearUserCenter();
  if (imageCacheDir_) {
    std::error_code ec;
    std::filesystem::remove_all(imageCacheDir_->parent_path(), ec);
    if (ec) log::debug("session: the image cache could not be removed: {}", ec.message());
  }
  imageCacheDir_.reset();
  // Earlier versions kept every user's avatars in one shared directory.
  std::error_code ec;
  std::filesystem::remove_all(platform::paths().cachesDir() / "avatars", ec);
  login_.reset();
}

}  // namespace quizdeck
