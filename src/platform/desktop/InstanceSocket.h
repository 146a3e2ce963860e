#pragma once
// Where the desktop shell's single-instance socket lives, and who may talk
// through it.
//
// A second start of the shell hands its quizdeck:// address (which carries a
// password) to the running instance over a local socket. The socket must
// therefore be reachable by this user alone: it lives in a directory that
// only this user can enter ($XDG_RUNTIME_DIR when it is such a directory,
// else the data root, which is kept 0700), never under a name in the shared
// temporary directory that another user could take first. Both ends also
// check the user id of the process at the other end.
//
// Plain POSIX; any thread.

#include <filesystem>
#include <optional>

namespace quizdeck::platform::desktop {

class InstanceSocket final {
 public:
  // The socket path for the data root `dataDir`: runtimeDir/quizdeck-<id>.sock
  // (id: a digest of the data root, so each data root has its own instance)
  // when `runtimeDir` is a private directory of this user, else
  // dataDir/instance.sock when the data root is one. None when neither is,
  // or when the path would be too long for a local socket address.
  static std::optional<std::filesystem::path> socketPath(const std::filesystem::path& dataDir,
                                                         const std::optional<std::filesystem::path>& runtimeDir);

  // true when `directory` is a real directory (not a link) owned by this
  // user that no other user may enter, list or write (no group or other
  // permission bits).
  static bool isPrivateDirectory(const std::filesystem::path& directory);

  // true when the process at the other end of the connected local socket
  // `fd` runs as this user (false when that cannot be told).
  static bool peerIsThisUser(int fd);

  InstanceSocket() = delete;
};

}  // namespace quizdeck::platform::desktop
