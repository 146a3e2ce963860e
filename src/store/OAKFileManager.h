#pragma once
// OAKFileManager: the signed-in user's file area, Documents/<login>/ (the
// login mapped through support::safeDirectoryName, so a sign-on name cannot
// point outside the documents directory).
//
// The manager watches the session's `login`: when it changes to a present
// value different from the old one, initialize() runs again and the area
// moves to that user's directory; the other user's files stay. Signing out
// (login becoming absent) does not move it. Main thread only.

#include <filesystem>
#include <optional>
#include <string>

namespace quizdeck {

class OAKUserManager;

class OAKFileManager {
 public:
  virtual ~OAKFileManager();
  OAKFileManager(const OAKFileManager&) = delete;
  OAKFileManager& operator=(const OAKFileManager&) = delete;

  // Documents/<login>; none when there is no login or the directory could
  // not be created.
  const std::optional<std::filesystem::path>& rootPath() const { return rootPath_; }
  // The session whose `login` selects the area. Outlives this object.
  OAKUserManager& userManager() const { return *userManager_; }

 protected:
  // Takes the shared session; does not initialise yet.
  OAKFileManager();

  // Runs initialize() and starts watching `login`. A derived constructor
  // calls it last, once its own parts exist.
  void setUp();

  // Points rootPath at Documents/<login>, creating it (and the directories
  // above it). Without a login, or when the directory cannot be made,
  // rootPath is cleared rather than left at another user's area.
  virtual void initialize();

 private:
  std::optional<std::filesystem::path> rootPath_;
  OAKUserManager* userManager_ = nullptr;
  bool observing_ = false;
};

}  // namespace quizdeck
