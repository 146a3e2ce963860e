#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/NotificationCenter.h"
#include "platform/desktop/DesktopPorts.h"
#include "platform/headless/HeadlessPorts.h"
#include "platform/headless/ManualMainLoop.h"

namespace quizdeck::platform {
namespace {

TEST(ManualMainLoopTest, TimersFireInTimeOrderAsTheClockAdvances) {
  auto clock = std::make_shared<headless::VirtualClock>(1000);
  headless::ManualMainLoop loop(clock);
  std::vector<std::string> fired;
  auto a = loop.scheduleTimer(2, false, [&] { fired.push_back("a@" + std::to_string(int(clock->now()))); });
  auto b = loop.scheduleTimer(1, true, [&] { fired.push_back("b@" + std::to_string(int(clock->now()))); });
  loop.advance(3);
  EXPECT_EQ(fired, (std::vector<std::string>{"b@1001", "a@1002", "b@1002", "b@1003"}));
  b.reset();  // destroying the handle cancels
  loop.advance(5);
  EXPECT_EQ(fired.size(), 4u);
  EXPECT_EQ(clock->now(), 1008);
}

TEST(ManualMainLoopTest, PostsFromOtherThreadsRunOnTheTestThread) {
  auto clock = std::make_shared<headless::VirtualClock>();
  headless::ManualMainLoop loop(clock);
  const auto main = std::this_thread::get_id();
  std::atomic<bool> ranOnMain{false};
  std::thread t([&] { loop.post([&] { ranOnMain = std::this_thread::get_id() == main; }); });
  EXPECT_TRUE(loop.runUntil([&] { return ranOnMain.load(); }, 5));
  t.join();
}

TEST(ManualMainLoopTest, RunUntilIdleWaitsForTheWorkerAndItsReport) {
  auto clock = std::make_shared<headless::VirtualClock>();
  headless::ManualMainLoop loop(clock);
  auto worker = std::make_shared<headless::HeadlessWorker>();
  loop.attachWorker(worker);
  bool reported = false;
  worker->dispatch([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loop.post([&] { reported = true; });
  });
  loop.runUntilIdle();
  EXPECT_TRUE(reported);
}

TEST(ThreadMainLoopTest, RunsPostsAndTimersUntilQuit) {
  desktop::ThreadMainLoop loop;
  int ticks = 0;
  auto timer = loop.scheduleTimer(0.001, true, [&] {
    if (++ticks == 3) loop.quit();
  });
  std::thread([&] { loop.post([&] { ++ticks; }); }).join();
  loop.run();
  EXPECT_EQ(ticks, 3);
}

TEST(NotificationCenterTest, DeliversInOrderAndHonoursRemovalDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> calls;
  int first = 0, second = 0;
  center.addObserver(&first, "N", [&](const Notification& n) {
    calls.push_back("first:" + n.object.get<std::string>());
    center.removeObserver(&second);
  });
  center.addObserver(&second, "N", [&](const Notification&) { calls.push_back("second"); });
  center.addObserver(&second, "Other", [&](const Notification&) { calls.push_back("other"); });
  center.post("N", "x");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:x"}));
  EXPECT_EQ(center.observerCount("Other"), 0u);
  center.removeObserver(&first, "N");
  center.post("N", "y");
  EXPECT_EQ(calls.size(), 1u);
}

TEST(XdgPathsTest, HomeMovesEveryDirectory) {
  headless::TempPaths tmp;
  desktop::XdgPaths paths(tmp.root() / "home");
  EXPECT_EQ(paths.documentsDir(), tmp.root() / "home/.local/share/quizdeck/Documents");
  EXPECT_EQ(paths.cachesDir(), tmp.root() / "home/.cache/quizdeck");
  EXPECT_TRUE(std::filesystem::is_directory(paths.documentsDir()));
  EXPECT_TRUE(std::filesystem::exists(paths.resourceDir() / "ThemeDefault.bundle"));
}

// The program finds its theme relative to its own place: in a build tree
// (resources/ somewhere above it) or under any installation prefix
// (<prefix>/bin beside <prefix>/share/quizdeck), so an installation can move.
TEST(XdgPathsTest, ResourcesAreFoundRelativeToTheProgram) {
  headless::TempPaths tmp;
  const auto root = tmp.root();
  auto bundle = [](const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "ThemeDefault.bundle");
    return dir;
  };
  const auto installed = bundle(root / "opt/moved/share/quizdeck");
  const auto checkout = bundle(root / "src/resources");
  std::filesystem::create_directories(root / "bare/bin");
  // share/quizdeck without the theme is someone else's directory.
  std::filesystem::create_directories(root / "bare/share/quizdeck");
  const struct {
    std::filesystem::path program;
    std::optional<std::filesystem::path> found;
  } cases[] = {
      {root / "opt/moved/bin/quizdeck", installed},
      {root / "src/build/release/app/qt/quizdeck", checkout},
      {root / "bare/bin/quizdeck", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::XdgPaths::resourcesNear(c.program), c.found) << c.program;
  }
}

TEST(DeviceTest, PrimaryAddressIsDottedDecimalOrError) {
  const auto address = desktop::primaryIPv4Address();
  if (address == "error") GTEST_SKIP() << "no IPv4 interface on this machine";
  int a, b, c, d;
  EXPECT_EQ(std::sscanf(address.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d), 4) << address;
}

}  // namespace
}  // namespace quizdeck::platform
