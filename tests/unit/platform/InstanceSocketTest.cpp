// Where the single-instance socket lives and who may answer through it.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/desktop/InstanceSocket.h"

namespace fs = std::filesystem;

namespace quizdeck::platform::desktop {
namespace {

class InstanceSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qz-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path directory(const std::string& name, mode_t mode) {
    const fs::path path = root_ / name;
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
  }
  fs::path root_;
};

TEST_F(InstanceSocketTest, OnlyDirectoriesOfThisUserAloneArePrivate) {
  struct Case {
    const char* name;
    mode_t mode;
    bool isPrivate;
  } cases[] = {
      {"owner only", 0700, true},   {"group may enter", 0710, false}, {"anyone may list", 0755, false},
      {"shared temp style", 01777, false}, {"owner read only", 0500, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstanceSocket::isPrivateDirectory(directory(c.name, c.mode)), c.isPrivate) << c.name;
  }
  EXPECT_FALSE(InstanceSocket::isPrivateDirectory(root_ / "missing"));
  std::ofstream(root_ / "file") << "x";
  ::chmod((root_ / "file").c_str(), 0600);
  EXPECT_FALSE(InstanceSocket::isPrivateDirectory(root_ / "file"));
  fs::create_directory_symlink(directory("target", 0700), root_ / "link");
  EXPECT_FALSE(InstanceSocket::isPrivateDirectory(root_ / "link")) << "a link may be swapped";
  if (::geteuid() == 0) {
    const fs::path foreign = directory("foreign", 0700);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(InstanceSocket::isPrivateDirectory(foreign));
  }
}

TEST_F(InstanceSocketTest, TheSocketLivesInAPrivateDirectoryNeverInTheSharedTemp) {
  const fs::path data = directory("data", 0700);
  const fs::path runtime = directory("run-user", 0700);
  const fs::path openRuntime = directory("run-open", 0755);
  const fs::path openData = directory("data-open", 0755);

  const auto inRuntime = InstanceSocket::socketPath(data, runtime);
  ASSERT_TRUE(inRuntime);
  EXPECT_EQ(inRuntime->parent_path(), runtime);
  EXPECT_EQ(InstanceSocket::socketPath(data, openRuntime), data / "instance.sock");
  EXPECT_EQ(InstanceSocket::socketPath(data, std::nullopt), data / "instance.sock");
  EXPECT_EQ(InstanceSocket::socketPath(openData, openRuntime), std::nullopt);
  EXPECT_EQ(InstanceSocket::socketPath(openData, fs::path("/tmp")), std::nullopt);
  // Two data roots, two instances; the same root, the same socket.
  const fs::path other = directory("other", 0700);
  EXPECT_NE(InstanceSocket::socketPath(other, runtime), inRuntime);
  EXPECT_EQ(InstanceSocket::socketPath(data, runtime), inRuntime);
  // A path too long for a socket address is no socket at all.
  const fs::path deep = directory(std::string(120, 'd'), 0700);
  EXPECT_EQ(InstanceSocket::socketPath(deep, std::nullopt), std::nullopt);
}

TEST_F(InstanceSocketTest, PeerCheckTellsThisUserFromAnother) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(InstanceSocket::peerIsThisUser(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(InstanceSocket::peerIsThisUser(-1));

  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  // A listener in a directory everyone may reach, and a process of another
  // user connecting to it.
  ::chmod(root_.c_str(), 0755);
  const fs::path open = directory("open", 0777);
  const fs::path path = open / "s.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::chmod(path.c_str(), 0777);
  ASSERT_EQ(::listen(listener, 1), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 3);
  }
  pollfd ready{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 5000), 1) << "the other user's process never connected";
  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_FALSE(InstanceSocket::peerIsThisUser(accepted));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(accepted);
  ::close(listener);
}

}  // namespace
}  // namespace quizdeck::platform::desktop
