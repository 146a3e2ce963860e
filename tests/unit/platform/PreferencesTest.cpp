#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/desktop/DesktopStores.h"
#include "platform/headless/HeadlessPorts.h"
#include "platform/headless/MemoryStores.h"

namespace quizdeck::platform {
namespace {

namespace fs = std::filesystem;

class PlistPreferencesTest : public ::testing::Test {
 protected:
  headless::TempPaths dir;
  fs::path file() const { return dir.dataDir() / "prefs.plist"; }
};

TEST_F(PlistPreferencesTest, EveryValueKindSurvivesAReload) {
  {
    desktop::PlistPreferences prefs(file());
    prefs.setValue("s", std::string("王小明 \"quoted\" <tag>"));
    prefs.setValue("b", true);
    prefs.setValue("i", std::int64_t{42});
    prefs.setValue("neg", std::int64_t{-7});
    prefs.setValue("d", 1.0);
    prefs.setValue("date", Date{1765000000});
    prefs.setValue("data", Bytes{0, 1, 2, 255});
    ASSERT_TRUE(prefs.synchronize());
  }
  desktop::PlistPreferences again(file());
  EXPECT_EQ(again.stringForKey("s"), "王小明 \"quoted\" <tag>");
  EXPECT_EQ(again.boolForKey("b"), true);
  EXPECT_EQ(again.integerForKey("i"), 42);
  EXPECT_EQ(again.integerForKey("neg"), -7);
  EXPECT_EQ(again.doubleForKey("d"), 1.0);
  ASSERT_TRUE(again.dateForKey("date"));
  EXPECT_NEAR(again.dateForKey("date")->secondsSince1970, 1765000000, 1e-3);
  EXPECT_EQ(again.dataForKey("data"), (Bytes{0, 1, 2, 255}));
  EXPECT_FALSE(again.stringForKey("missing"));
}

TEST_F(PlistPreferencesTest, FileIsReadableByItsOwnerOnly) {
  desktop::PlistPreferences prefs(file());
  prefs.setValue("OAUserManagerPassword", std::string("secret"));
  ASSERT_TRUE(prefs.synchronize());
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PlistPreferencesTest, UnwritableLocationReportsFailureAndKeepsMemory) {
  // A regular file where the directory should be: no one, root included, can
  // create the preferences file below it.
  std::ofstream(dir.root() / "not-a-directory") << "x";
  desktop::PlistPreferences prefs(dir.root() / "not-a-directory" / "p.plist");
  prefs.setValue("k", std::string("v"));
  EXPECT_FALSE(prefs.synchronize());
  EXPECT_EQ(prefs.stringForKey("k"), "v");
}

TEST_F(PlistPreferencesTest, CorruptFileStartsEmpty) {
  std::ofstream(file()) << "<plist><dict><key>torn";
  desktop::PlistPreferences prefs(file());
  EXPECT_FALSE(prefs.stringForKey("torn"));
}

// A kill at any moment of a write leaves either the old file or the new one.
TEST_F(PlistPreferencesTest, KillDuringWriteNeverLeavesATornFile) {
  const std::string a(20000, 'a'), b(30000, 'b');
  {
    desktop::PlistPreferences prefs(file());
    prefs.setValue("v", a);
    ASSERT_TRUE(prefs.synchronize());
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      desktop::PlistPreferences prefs(file());
      for (int i = 0;; ++i) {
        prefs.setValue("v", i % 2 ? a : b);
        prefs.synchronize();
      }
    }
    ::usleep(1000 + rng() % 20000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    desktop::PlistPreferences after(file());
    const auto v = after.stringForKey("v");
    ASSERT_TRUE(v) << "round " << round;
    EXPECT_TRUE(*v == a || *v == b) << "round " << round;
  }
}

TEST(FileKeychainTest, ItemsSurviveDeletingThePreferencesAndAreOwnerOnly) {
  headless::TempPaths dir;
  const auto file = dir.dataDir() / "keychain.json";
  {
    desktop::FileKeychain keychain(file);
    ASSERT_TRUE(keychain.setPassword("OAUserManagerUDID", "ABC"));
  }
  fs::remove(dir.dataDir() / "prefs.plist");
  desktop::FileKeychain again(file);
  EXPECT_EQ(again.passwordForKey("OAUserManagerUDID"), "ABC");
  EXPECT_TRUE(again.removePassword("OAUserManagerUDID"));
  EXPECT_FALSE(again.passwordForKey("OAUserManagerUDID"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(MemoryPreferencesTest, FailedFlushKeepsWhatWasPersisted) {
  headless::MemoryPreferences prefs;
  prefs.setValue("k", std::string("old"));
  ASSERT_TRUE(prefs.synchronize());
  prefs.failNextSynchronize();
  prefs.setValue("k", std::string("new"));
  EXPECT_FALSE(prefs.synchronize());
  EXPECT_EQ(std::get<std::string>(prefs.persisted().at("k")), "old");
  EXPECT_TRUE(prefs.synchronize());
  EXPECT_EQ(std::get<std::string>(prefs.persisted().at("k")), "new");
}

}  // namespace
}  // namespace quizdeck::platform
