// The personal page: its rows before and after the profile arrives, the
// profile going into the user session, clearing the cache of long-ended
// exams, the about screen, and signing out through the sheet.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScreensTestSupport.h"
#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "platform/headless/ScriptedHttpQueue.h"
#include "screens/QZAboutViewController.h"
#include "screens/QZMineViewController.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

namespace fs = std::filesystem;
using testing::Overlay;
using Table = std::vector<std::vector<std::string>>;

// Records each profile request instead of answering it, so a test chooses when and how every fetch
// ends by calling the stored success or failure itself, even after the page that asked is gone.
struct ScriptedUserInfo {
  struct Call {
    std::string userId;
    std::function<void(const QZUser&)> success;
    std::function<void(const KELRequestError&)> failure;
  };
  std::vector<Call> calls;
  // The returned callback captures this, so the ScriptedUserInfo has to outlive every page built
  // with it; as a fixture member declared before page, it is destroyed after page, because members
  // are destroyed in reverse order.
  QZMineViewController::UserInfoCall call() {
    return [this](const std::string& userId, auto success, auto failure) {
      calls.push_back({userId, std::move(success), std::move(failure)});
    };
  }
};

// A fixed profile whose fields the tests compare against the session and the page's rows; its
// photo path is what the avatar URL is built from.
QZUser profile() {
  return QZUser::fromJson({{"loginname", "zhangming"},
                           {"name", "张明"},
                           {"mobile", "13800000001"},
                           {"company", "华东电力"},
                           {"organization", "安全监察部"},
                           {"account", "zm001"},
                           {"photo", "photos/u1001.png"}});
}

class MineTest : public testing::ScreensTest {
 protected:
  // The request queue is handed to the platform before install() runs. The session then gets a
  // user id and a stored display name that differs from the profile's, so a test can tell whether
  // a fetched profile replaced it.
  void SetUp() override {
    ScreensTest::SetUp();
    platform().httpQueue = queue;
    platform().install();
    OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
    ServerConfig::use(ServerConfig::allAt("http://127.0.0.1:9"));
    auto& session = QZUserManager::sharedInstence();
    session.setUserId(std::string("u1001"));
    session.setLogin(std::string("demo"));
    session.setDisplayName(std::string("旧名字"));
  }
  // The page as the third tab's root, shown.
  QZMineViewController& showPage() {
    // Each call builds a fresh page and replaces the previous one in page, so a second showPage in
    // one test leaves the old page with no owner here. The sign-out callback only counts, so tests
    // can see it ran without ending a real session.
    page = std::make_shared<QZMineViewController>(userInfo.call(), [this] { ++logouts; });
    stacks[2]->setViewControllers({page});
    // Selecting the third tab makes the page appear, and appearing is what sends the first profile
    // request; the rows test expects exactly one call at that point.
    tabs->setSelectedIndex(2);
    return *page;
  }

  ScriptedUserInfo userInfo;
  std::shared_ptr<platform::headless::ScriptedHttpQueue> queue = std::make_shared<platform::headless::ScriptedHttpQueue>();
  std::shared_ptr<QZMineViewController> page;
  int logouts = 0;
};

// Rows are grouped by section: the user row alone, then the cache and about rows, then sign-out.
// Before any reply the user row shows the session's stored name with an empty value; the about
// row's value "v100" matches the build number in the about screen's "版本 1.0.0 (100)".
TEST_F(MineTest, RowsShowTheStoredNameFirstAndTheFetchedProfileAfter) {
  auto& mine = showPage();
  EXPECT_EQ(mine.title(), "我");
  EXPECT_EQ(mine.rightBarButtonItem()->imageName, "Scan code");
  EXPECT_EQ(mine.icons(), (Table{{"me/default_user"}, {"me/me_icon_garbage", "me/me_icon_about"}, {""}}));
  EXPECT_EQ(mine.titles(), (Table{{"旧名字"}, {"清除应用缓存", "关于Quizdeck"}, {"退出当前账号"}}));
  EXPECT_EQ(mine.values(), (Table{{""}, {"", "v100"}, {""}}));
  EXPECT_EQ(mine.avatarUrl(), "");
  EXPECT_TRUE(mine.iconImage(1, 0).has_value());
  // The sign-out row has the empty icon name, so it has no image, while the cache row has one.
  EXPECT_FALSE(mine.iconImage(2, 0).has_value());

  ASSERT_EQ(userInfo.calls.size(), 1u);  // asked as it appeared
  EXPECT_EQ(userInfo.calls[0].userId, "u1001");
  int redraws = 0;
  // The signal is connected before the reply, so redraws counts only what the profile's arrival
  // causes; the success callback runs synchronously here, not through the loop.
  mine.changed.connect([&] { ++redraws; });
  userInfo.calls[0].success(profile());

  EXPECT_GE(redraws, 1);
  EXPECT_EQ(mine.titles(), (Table{{"张明"}, {"清除应用缓存", "关于Quizdeck"}, {"退出当前账号"}}));
  EXPECT_EQ(mine.values(), (Table{{"zm001"}, {"", "v100"}, {""}}));
  // After success the user row shows the profile's name and account, the avatar URL comes from the
  // photo path, and the name, phone, company and organization are copied into the session.
  EXPECT_EQ(mine.avatarUrl(), QZHTTPEngine::photoUrlWithPhoto("photos/u1001.png"));
  auto& session = QZUserManager::sharedInstence();
  EXPECT_EQ(session.displayName(), "张明");
  EXPECT_EQ(session.phoneNum(), "13800000001");
  EXPECT_EQ(session.company(), "华东电力");
  EXPECT_EQ(session.organization(), "安全监察部");
}

// A failed background fetch is silent: rows and the stored name stay as they were, and nothing is
// presented, neither an overlay nor a screen.
TEST_F(MineTest, AFailedFetchChangesNothingAndShowsNothing) {
  auto& mine = showPage();
  const Table before = mine.titles();
  userInfo.calls.back().failure(KELRequestError{-123456, "网络连接不可用，请稍后重试"});
  EXPECT_EQ(mine.titles(), before);
  EXPECT_EQ(QZUserManager::sharedInstence().displayName(), "旧名字");
  EXPECT_TRUE(platform().presenter->overlays.empty());
  EXPECT_TRUE(platform().presenter->shown.empty());
}

// Three requests in all: one on the first appearance, one after switching to tab 0 and back, and
// one when the about screen pushed over the page is popped again, so every appearance asks anew.
TEST_F(MineTest, FetchesWhenMadeAndEveryTimeItAppears) {
  ServerConfig::use(ServerConfig::allAt("http://127.0.0.1:9"));
  auto& mine = showPage();
  EXPECT_EQ(userInfo.calls.size(), 1u);
  tabs->setSelectedIndex(0);
  tabs->setSelectedIndex(2);
  EXPECT_EQ(userInfo.calls.size(), 2u);
  mine.didSelectRow(1, 1);  // the about screen covers the page ...
  stacks[2]->popViewController(false);  // ... and uncovers it
  EXPECT_EQ(userInfo.calls.size(), 3u);
}

// The success callback is copied out before the page is replaced and released; runUntilIdle lets
// any deferred release finish. The session is still updated afterwards, so the callback must not
// depend on the page staying alive.
TEST_F(MineTest, TheProfileReachesTheSessionAlsoWhenThePageIsGone) {
  showPage();
  auto success = userInfo.calls.back().success;
  stacks[2]->setViewControllers({std::make_shared<OAKTemplateViewController>()});
  page.reset();
  loop().runUntilIdle();
  success(profile());
  EXPECT_EQ(QZUserManager::sharedInstence().company(), "华东电力");
}

// The reply was requested for u1001, but by the time it arrives the session has been cleared and
// belongs to u1002, so neither the session nor the page's user row takes anything from it.
TEST_F(MineTest, AProfileArrivingAfterSignOutIsDropped) {
  auto& mine = showPage();
  auto& session = QZUserManager::sharedInstence();
  session.clearUser();
  session.setUserId(std::string("u1002"));
  userInfo.calls.back().success(profile());
  EXPECT_NE(session.displayName(), "张明");
  EXPECT_EQ(session.company(), std::nullopt);
  EXPECT_EQ(mine.values()[0][0], "");
}

// endtime is now minus endedAgo, so E-future ends five days from now. The boundary sits exactly at
// 30 days: 30 days stays and 30 days plus one second goes, so the rule is a strict "more than".
TEST_F(MineTest, ClearingTheCacheRemovesOnlyPapersOfExamsEndedMoreThan30DaysAgo) {
  auto& mine = showPage();
  const double now = clock().now();
  const double day = 86400;
  const struct {
    const char* id;
    double endedAgo;
    bool removed;
  } cases[] = {
      {"E-old", 31 * day, true},
      {"E-year", 365 * day, true},
      {"E-30d-and-1s", 30 * day + 1, true},
      {"E-exactly-30d", 30 * day, false},
      {"E-recent", 2 * day, false},
      {"E-future", -5 * day, false},
  };
  // Each exam gets a database record, a folder named by its id holding one HTML page, and a
  // sibling zip; all three must exist for the test to see which ones clearing removes.
  auto& files = QZFileManager::sharedInstence();
  ASSERT_TRUE(files.examsPath().has_value());
  for (const auto& c : cases) {
    QZExam exam;
    exam.examid = c.id;
    exam.paperid = std::string("P-") + c.id;
    exam.examname = c.id;
    exam.endtime = platform::Date{now - c.endedAgo};
    ASSERT_TRUE(QZDatabase::sharedInstence().insertExam(exam));
    fs::create_directories(*files.examsPath() / c.id);
    std::ofstream(*files.examsPath() / c.id / "1.html") << "<p>1</p>";
    std::ofstream(*files.examsPath() / (std::string(c.id) + ".zip")) << "zip";
  }
  // A folder with no database record must survive, which shows that clearing works from the exams'
  // records, not from whatever lies in the folder.
  const fs::path unrelated = *files.examsPath() / "E-not-in-database";
  fs::create_directories(unrelated);

  // "取消" changes nothing.
  mine.didSelectRow(1, 0);
  auto sheets = platform().presenter->openAlerts();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_TRUE(sheets[0]->isActionSheet);
  EXPECT_EQ(sheets[0]->title, "清除应用缓存会删除所有考试结束的试卷，确定清除？");
  EXPECT_EQ(sheets[0]->buttons, (std::vector<std::string>{"清除", "取消"}));
  // The buttons come in the order "清除", "取消", so index 1 cancels; runUntilIdle afterwards makes
  // sure no deferred removal is left waiting to run.
  ASSERT_TRUE(platform().presenter->press(1));
  loop().runUntilIdle();
  for (const auto& c : cases) EXPECT_TRUE(fs::exists(*files.examsPath() / c.id)) << c.id;
  EXPECT_TRUE(platform().presenter->overlays.empty());

  mine.didSelectRow(1, 0);
  ASSERT_TRUE(platform().presenter->press(0));
  // The progress overlay appears before the loop runs and the success overlay only after it, so
  // the removal itself runs as deferred work on the main loop.
  EXPECT_EQ(overlays(Overlay::progress), std::vector<std::string>{"清理中..."});
  loop().runUntilIdle();
  EXPECT_EQ(overlays(Overlay::success), std::vector<std::string>{"清理缓存成功"});
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(*files.examsPath() / c.id), !c.removed) << c.id;
    EXPECT_EQ(fs::exists(*files.examsPath() / (std::string(c.id) + ".zip")), !c.removed) << c.id;
    // Only files are removed; every exam keeps its database record, including the removed ones.
    EXPECT_TRUE(QZDatabase::sharedInstence().getExamWithExamId(c.id).has_value()) << c.id << " record stays";
  }
  EXPECT_TRUE(fs::exists(unrelated));
}

// With no exam records at all there is nothing to remove, and the success overlay is still shown.
TEST_F(MineTest, ClearingWithNothingEndedStillReportsSuccess) {
  auto& mine = showPage();
  mine.didSelectRow(1, 0);
  ASSERT_TRUE(platform().presenter->press(0));
  loop().runUntilIdle();
  EXPECT_EQ(overlays(Overlay::success), std::vector<std::string>{"清理缓存成功"});
}

// Selecting the user row pushes nothing and presents nothing; the about row pushes a
// QZAboutViewController onto the same tab's stack.
TEST_F(MineTest, TheAboutRowOpensTheAboutScreenAndTheUserRowNothing) {
  auto& mine = showPage();
  mine.didSelectRow(0, 0);
  EXPECT_EQ(stacks[2]->viewControllers().size(), 1u);
  EXPECT_TRUE(platform().presenter->shown.empty());
  mine.didSelectRow(1, 1);
  auto* about = dynamic_cast<QZAboutViewController*>(stacks[2]->topViewController());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->title(), "关于");
  EXPECT_EQ(about->appName(), "Quizdeck");
  EXPECT_EQ(about->versionText(), "版本 1.0.0 (100)");
}

// The sheet lists "确定" before "取消": pressing 1 leaves the logout callback untouched, and pressing
// 0 on a second sheet calls it exactly once.
TEST_F(MineTest, SigningOutAsksFirstAndCancelKeepsTheSession) {
  auto& mine = showPage();
  mine.didSelectRow(2, 0);
  auto sheets = platform().presenter->openAlerts();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_TRUE(sheets[0]->isActionSheet);
  EXPECT_EQ(sheets[0]->title, "确定退出当前账号");
  EXPECT_EQ(sheets[0]->buttons, (std::vector<std::string>{"确定", "取消"}));
  ASSERT_TRUE(platform().presenter->press(1));
  EXPECT_EQ(logouts, 0);
  mine.didSelectRow(2, 0);
  ASSERT_TRUE(platform().presenter->press(0));
  EXPECT_EQ(logouts, 1);
}

}  // namespace
}  // namespace quizdeck

namespace quizdeck {
namespace {

// Writes the low `bytes` bytes of value, most significant first. bigEndian(13, 4) uses shifts 24,
// 16, 8 and 0 and gives bytes 0, 0, 0, 13; bigEndian(640, 2) gives 2 and 128. Anything above the
// count is dropped: bigEndian(70000, 2) keeps 70000 mod 65536 = 4464, written as 17 and 112.
std::string bigEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
  return out;
}
// The first bytes of a PNG or a JPEG of the given size, and some data.
std::string png(std::uint32_t width, std::uint32_t height) {
  // Width and then height go in as four-byte values after the chunk tag, with 64 filler bytes
  // after them. The 8-byte lead, 4-byte length and 4-byte tag take 16 bytes, so substr(0, 20) in
  // the cut-short case stops right after the width.
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13, 4) + "IHDR" + bigEndian(width, 4) +
         bigEndian(height, 4) + std::string("\x08\x06\0\0\0", 5) + std::string(64, 'd');
}
// Here height is written before width, two bytes each, so a side may not exceed 65535.
std::string jpeg(std::uint32_t width, std::uint32_t height) {
  return std::string("\xff\xd8\xff\xe0", 4) + bigEndian(16, 2) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) +
         std::string("\xff\xc0", 2) + bigEndian(17, 2) + "\x08" + bigEndian(height, 2) + bigEndian(width, 2) +
         std::string(12, '\x01') + std::string("\xff\xda", 2) + std::string(64, 'd');
}

// The avatar is outside input: fetched through the request queue with a
// byte limit, and kept only when its content is a PNG or JPEG of an
// avatar's size, so the shell never hands a server's bytes to any other
// decoder, nor decodes a picture bomb.
TEST_F(MineTest, TheAvatarIsKeptOnlyWhenItIsAPngOrJpegOfAnAvatarsSize) {
  // png(2048, 16) is kept while jpeg(4096, 10) is not, so the limit applies to each side on its
  // own, not to the area, and lies between those two widths.
  const struct {
    const char* what;
    std::string body;
    bool kept;
  } cases[] = {
      {"png", png(200, 200), true},
      {"jpeg", jpeg(640, 480), true},
      {"largest side", png(2048, 16), true},
      {"png bomb", png(60000, 60000), false},
      {"jpeg too wide", jpeg(4096, 10), false},
      {"gif", "GIF89a" + std::string(64, 'd'), false},
      {"svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", false},
      {"png cut short", png(200, 200).substr(0, 20), false},
      {"jpeg without a frame", std::string("\xff\xd8\xff\xd9", 4), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the operations each round means pendingTo sees only the request of this round's new
    // page.
    queue->operations.clear();
    auto& mine = showPage();
    userInfo.calls.back().success(profile());
    const auto asked = queue->pendingTo(mine.avatarUrl());
    ASSERT_EQ(asked.size(), 1u);
    // The request carries the page's byte limit, so an oversized download is cut off before any
    // content check.
    EXPECT_EQ(asked[0]->request.maxDownloadBytes, QZMineViewController::kMaxAvatarBytes);
    // Every case is answered with status 200 and type "image/png", JPEG and SVG included, so the
    // decision rests on the bytes alone, never on the declared type.
    ASSERT_TRUE(queue->answer(asked[0], 200, 0, c.body, "image/png"));
    loop().runUntilIdle();
    // A kept avatar holds exactly the bytes received, with nothing re-encoded.
    ASSERT_EQ(mine.avatar() != nullptr, c.kept);
    if (c.kept) {
      EXPECT_EQ(mine.avatar()->bytes, c.body);
    }
  }
}

TEST_F(MineTest, AnAvatarIsFetchedOncePerSessionAndNotKeptBeyondIt) {
  auto& mine = showPage();
  userInfo.calls.back().success(profile());
  ASSERT_TRUE(queue->answer(mine.avatarUrl(), 200, 0, png(100, 100), "image/png"));
  loop().runUntilIdle();
  ASSERT_NE(mine.avatar(), nullptr);
  // Appearing again, and a new profile with the same photo: no new fetch.
  tabs->setSelectedIndex(0);
  tabs->setSelectedIndex(2);
  userInfo.calls.back().success(profile());
  // Reappearing and receiving a profile with the same photo path add no request: the queue still
  // holds only the first fetch.
  EXPECT_EQ(queue->operations.size(), 1u);
  ASSERT_NE(mine.avatar(), nullptr);

  // The next session's page (after sign-out and in again) has none of it.
  std::weak_ptr<OAKViewController> old = page;
  stacks[2]->setViewControllers({});
  page.reset();
  loop().runUntilIdle();
  EXPECT_TRUE(old.expired());
  auto& next = showPage();
  // The new page starts without an avatar and has none even after its profile arrives, until its
  // own request is answered, so the picture lives in the page and is not reused from the last
  // session.
  EXPECT_EQ(next.avatar(), nullptr);
  userInfo.calls.back().success(profile());
  EXPECT_EQ(next.avatar(), nullptr);
  EXPECT_EQ(queue->pendingTo(next.avatarUrl()).size(), 1u);
}

}  // namespace
}  // namespace quizdeck
