/*
 * Chooses the path for the single-instance socket and checks who is allowed to use it.
 * socketPath() prefers a per-data-root name in a private runtime directory and falls back to a
 * fixed name in the data root. The data root is accepted only when isPrivateDirectory() approves
 * it, and only when the path fits in a local socket address. peerIsThisUser() is the check each
 * end makes on a connected socket.
 */
#include "platform/desktop/InstanceSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace quizdeck::platform::desktop {

namespace {

// FNV-1a, 64 bits: names the instance of one data root; not a secret.
std::string digestOf(const std::string& text) {
  // Each byte is XORed in and the hash then multiplied, following FNV-1a. The result is printed as
  // 16 lowercase hex digits, zero-padded.
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

bool fitsASocketAddress(const std::filesystem::path& path) {
  // The comparison is strict, which leaves room for the terminating NUL in sun_path. A path as
  // long as the whole field is therefore rejected.
  return path.native().size() < sizeof(sockaddr_un{}.sun_path);
}

}  // namespace

bool InstanceSocket::isPrivateDirectory(const std::filesystem::path& directory) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a link to a private directory is rejected by the
  // S_ISDIR test.
  if (::lstat(directory.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::geteuid()) return false;
  return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::optional<std::filesystem::path> InstanceSocket::socketPath(
    const std::filesystem::path& dataDir, const std::optional<std::filesystem::path>& runtimeDir) {
  // The path is made absolute and normalised first, so "data/./x" and "data/x" from the same
  // working directory give the same id and therefore the same instance.
  const std::string id = digestOf(std::filesystem::absolute(dataDir).lexically_normal().string());
  if (runtimeDir && !runtimeDir->empty() && isPrivateDirectory(*runtimeDir)) {
    std::filesystem::path path = *runtimeDir / ("quizdeck-" + id + ".sock");
    if (fitsASocketAddress(path)) return path;
  }
  // The fallback name carries no id, because the data root itself already tells instances apart.
  if (isPrivateDirectory(dataDir)) {
    std::filesystem::path path = dataDir / "instance.sock";
    if (fitsASocketAddress(path)) return path;
  }
  return std::nullopt;
}

bool InstanceSocket::peerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // SO_PEERCRED returns the peer's credentials on Linux. A failed call, or a short result, is
  // treated as a different user.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return false;
  }
  return credentials.uid == ::geteuid();
}

}  // namespace quizdeck::platform::desktop
