#pragma once
// OAKDatabaseManager: the per-user database file of the signed-in user.
//
// Each user who signs in on the device has a database of their own at
// Documents/<login>/<bundle name>.sqlite (the login mapped through
// support::safeDirectoryName, so a sign-on name cannot point outside the
// documents directory). The manager watches the session's `login`: when it
// changes to a present value different from the old one, initialize() runs
// again and the store moves to that user's file; the other user's file is
// left as it is. Signing out (login becoming absent) does not move it.
//
// The schema belongs to the derived store (QZDatabase); this base only
// computes where the file lives and keeps the "<login>_dbversion" number in
// the preferences. Main thread only.

#include <filesystem>
#include <optional>
#include <string>

namespace quizdeck {

class OAKUserManager;

class OAKDatabaseManager {
 public:
  virtual ~OAKDatabaseManager();
  OAKDatabaseManager(const OAKDatabaseManager&) = delete;
  OAKDatabaseManager& operator=(const OAKDatabaseManager&) = delete;

  // "<bundle name>.sqlite".
  const std::string& dbName() const { return dbName_; }
  // The database file of the current user; none when there is no login or
  // the user's directory could not be created (every operation then fails).
  const std::optional<std::filesystem::path>& dbPath() const { return dbPath_; }
  // The session whose `login` selects the file. Outlives this object.
  OAKUserManager& userManager() const { return *userManager_; }

  // The schema version kept under "<login>_dbversion"; none when not set or
  // there is no login.
  std::optional<double> dbversion() const;
  // Writes the version under "<login>_dbversion" and synchronizes the
  // preferences; false when there is no login or the flush failed.
  bool setDbversion(double version);

 protected:
  // Takes the shared session and computes dbName; does not initialise yet.
  OAKDatabaseManager();

  // The set-up of the object: runs initialize() and starts watching
  // `login`. A derived constructor calls it last, once its own parts exist.
  void setUp();

  // Points dbPath at Documents/<login>/dbName, creating the directory. When
  // there is no login or the directory cannot be created, dbPath is cleared
  // rather than left at another user's file. Derived stores run this first.
  virtual void initialize();

 private:
  void loginChanged(const std::optional<std::string>& newValue, const std::optional<std::string>& oldValue);

  std::string dbName_;
  std::optional<std::filesystem::path> dbPath_;
  OAKUserManager* userManager_ = nullptr;
  bool observing_ = false;
};

}  // namespace quizdeck
