#pragma once
// UserSession: what belongs to the signed-in user, held by one object whose
// lifetime is the sign-on.
//
// The composition root makes one when a user has signed on and destroys it
// at sign-out and on a user switch. It owns that user's exam database, their
// package directory and their image cache directory, and it ends their
// identity and gateway session key: so sign-out cannot forget one of them.
// While a session lives, QZDatabase::sharedInstence() and
// QZFileManager::sharedInstence() are this session's stores.
//
// Ending a session (signOut()) forgets the identity in the profile store
// (user id, sign-on name, password, display name and the stored profile
// texts), removes the gateway's user id and session key, and deletes the
// image cache directory; the user's database and packages stay on disk for
// their next sign-on (answers not yet submitted live there). Destroying a
// session without signOut() (the process ends) only releases what it holds
// in memory, so a stored sign-on still signs on at the next start.
//
// At most one session exists at a time. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quizdeck {

class KELUserDefault;
class QZDatabase;
class QZFileManager;
class QZUserManager;

class UserSession final {
 public:
  // Begins the session of the user the profile store has signed on (its
  // login present): opens their database and package directory and makes
  // Caches/<login>/images (the login mapped through
  // support::safeDirectoryName). `user` and `gateway` outlive the session.
  UserSession(QZUserManager& user, KELUserDefault& gateway);
  ~UserSession();
  UserSession(const UserSession&) = delete;
  UserSession& operator=(const UserSession&) = delete;

  // The living session, or null when nobody is signed on.
  static UserSession* current();

  const std::optional<std::string>& login() const { return login_; }
  QZDatabase& database() { return *database_; }
  QZFileManager& files() { return *files_; }
  // Where images fetched for this user (the avatar) are cached; none when
  // there is no login or the directory could not be made.
  const std::optional<std::filesystem::path>& imageCacheDir() const { return imageCacheDir_; }

  // Ends the user's sign-on as described above. The session is destroyed
  // right after by its owner; nothing may be asked of it in between.
  void signOut();

 private:
  QZUserManager& user_;
  KELUserDefault& gateway_;
  std::optional<std::string> login_;
  std::unique_ptr<QZDatabase> database_;
  std::unique_ptr<QZFileManager> files_;
  std::optional<std::filesystem::path> imageCacheDir_;
};

}  // namespace quizdeck
