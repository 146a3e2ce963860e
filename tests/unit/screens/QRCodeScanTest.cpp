// The QR sign-up screen and its scanner: taking the exam id out of the
// scanned text, every reply of the sign-up service, the one-second retries
// and rescans, the camera alert, and the scan frame's geometry and line.

#include <gtest/gtest.h>

#include "ScreensTestSupport.h"
#include "core/QZNotifications.h"
#include "core/ServerConfig.h"
#include "screens/QZQRCodeScanViewController.h"
#include "screens/TLScanView.h"

namespace quizdeck {
namespace {

using platform::CameraAuthorization;
using testing::Overlay;

// Sign-up calls the test answers by hand, as the network would.
struct ScriptedSignup {
  // Keeps the callbacks so a test answers each sign-up call by hand, in whatever order it needs.
  struct Call {
    std::string examId;
    std::function<void(const nlohmann::json&)> success;
    std::function<void(const KELRequestError&)> failure;
  };
  std::vector<Call> calls;

  // The lambda captures this, so the ScriptedSignup must outlive every screen the factory makes;
  // it is a fixture member, and the retry tests clear calls to let a screen go.
  QZQRCodeScanViewController::SignupCall call() {
    return [this](const std::string& examId, auto success, auto failure) {
      calls.push_back({examId, std::move(success), std::move(failure)});
    };
  }
  std::vector<std::string> examIds() const {
    std::vector<std::string> ids;
    for (const auto& c : calls) ids.push_back(c.examId);
    return ids;
  }
  // Answers only the most recent call, with code, data and message all sent as strings; the ASSERT
  // returns from this void helper early when no call was made.
  void reply(const std::string& code, const std::string& data, const std::string& message = "") {
    ASSERT_FALSE(calls.empty());
    calls.back().success({{"code", code}, {"data", data}, {"message", message}});
  }
  void fail() {
    ASSERT_FALSE(calls.empty());
    calls.back().failure(KELRequestError{-1001, "timed out"});
  }
};

class QRCodeScanTest : public testing::ScreensTest {
 protected:
  // The camera is authorized by default; the camera tests set another status before opening the
  // screen.
  void SetUp() override {
    ScreensTest::SetUp();
    ServerConfig::use(ServerConfig::allAt(kServer));
    camera().authorization = CameraAuthorization::authorized;
  }
  static constexpr const char* kServer = "https://exam.example.com";
  static std::string code(const std::string& examId) { return std::string(kServer) + "/signup?examid=" + examId; }

  // Feeds a scanned text and answers the question that follows with "报名".
  bool scanAndConfirm(const std::string& text) {
    // A false from feed means the camera did not take the text, for instance because it is
    // stopped, and the caller's ASSERT then fails. When the alert count is wrong it returns true
    // after the EXPECT has recorded the failure, without pressing a button on the wrong alert.
    if (!camera().feed(text)) return false;
    const auto open = platform().presenter->openAlerts();
    EXPECT_EQ(open.size(), 1u);
    if (open.size() != 1) return true;
    EXPECT_EQ(open[0]->buttons, (std::vector<std::string>{"取消", "报名"}));
    EXPECT_TRUE(platform().presenter->press(1));
    return true;
  }
  platform::headless::HeadlessCamera& camera() { return *platform().camera; }

  // Opens the scan screen from the given tab's scan button, as a person does.
  QZQRCodeScanViewController& open(std::size_t tab = 2) {
    // The scan button's factory makes a new screen on each tap, bound to this fixture's sign-up
    // calls. The static_cast requires every stack's root to be an OAKTemplateViewController.
    tabs->setSelectedIndex(tab);
    auto* root = static_cast<OAKTemplateViewController*>(stacks[tab]->viewControllers().front().get());
    root->addScanBtn([this] { return std::make_shared<QZQRCodeScanViewController>(signup.call()); });
    EXPECT_TRUE(root->tapRightBarButton());
    auto* screen = dynamic_cast<QZQRCodeScanViewController*>(stacks[tab]->topViewController());
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  bool scanOpen(std::size_t tab = 2) const {
    return dynamic_cast<QZQRCodeScanViewController*>(stacks[tab]->topViewController()) != nullptr;
  }

  ScriptedSignup signup;
};

// Opening from tab 1 shows that the scan screen is not tied to a single tab; the camera is started
// exactly once and the scan view is in its scanning state.
TEST_F(QRCodeScanTest, OpensFromTheScanButtonWithTheTabBarHiddenAndStartsTheCamera) {
  auto& screen = open(1);
  EXPECT_EQ(screen.title(), "报名");
  EXPECT_TRUE(tabs->isTabBarHidden());
  EXPECT_TRUE(camera().isRunning());
  EXPECT_EQ(camera().startCount, 1);
  EXPECT_EQ(screen.scanView()->state(), TLScanView::State::scanning);
  EXPECT_EQ(screen.statusText(), "等待扫描二维码");
}

// A code is outside input (anyone can print one): only a sign-up address of
// the organisation's own servers with an exam id of the expected form is
// taken, and the candidate is asked before anything is sent.
TEST_F(QRCodeScanTest, TakesOnlySoundExamIdsFromAddressesOfTheConfiguredServers) {
  // Accepted: a host in a different case, the explicit default port, extra parameters and a
  // fragment; with a repeated examid the last one wins. Rejected: encoded separators, a semicolon,
  // an empty or overlong id, other hosts (a suffixed host, or the right host placed before an @),
  // another scheme or port, and any text that is not a full address.
  const struct {
    const char* text;
    const char* examId;  // null: "错误的二维码" and a rescan one second later
  } cases[] = {
      {"https://exam.example.com/signup?examid=123", "123"},
      {"https://EXAM.example.com:443/signup?from=poster&examid=E-10_11#top", "E-10_11"},
      {"https://exam.example.com/signup?examid=1&examid=2", "2"},
      {"https://exam.example.com/signup?examid=123&x=1", "123"},
      {"https://exam.example.com/signup?examid=123%26x%3D1", nullptr},
      {"https://exam.example.com/signup?examid=E1;drop", nullptr},
      {"https://exam.example.com/signup?examid=", nullptr},
      {"https://exam.example.com/signup?id=123", nullptr},
      {"https://exam.example.com/signup?examid=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", nullptr},
      {"https://evil.example/signup?examid=123", nullptr},
      {"https://exam.example.com.evil.example/signup?examid=123", nullptr},
      {"https://exam.example.com@evil.example/signup?examid=123", nullptr},
      {"http://exam.example.com/signup?examid=123", nullptr},       // another scheme
      {"https://exam.example.com:8443/signup?examid=123", nullptr},  // another port
      {"examid=E1011", nullptr},
      {"examid123", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    signup.calls.clear();
    platform().presenter->overlays.clear();
    auto& screen = open();
    const int started = camera().startCount;
    // The camera stops on every result, accepted or not, before anything else happens.
    ASSERT_TRUE(camera().feed(c.text));
    EXPECT_FALSE(camera().isRunning());  // stopped on the result
    EXPECT_TRUE(signup.calls.empty());   // nothing is sent before the candidate says so
    if (c.examId) {
      const auto asked = platform().presenter->openAlerts();
      ASSERT_EQ(asked.size(), 1u);
      // The question names both the exam id and the server host, so the person sees what they are
      // agreeing to.
      EXPECT_NE(asked[0]->message.find(c.examId), std::string::npos) << asked[0]->message;
      EXPECT_NE(asked[0]->message.find("exam.example.com"), std::string::npos) << asked[0]->message;
      ASSERT_TRUE(platform().presenter->press(1));
      EXPECT_EQ(signup.examIds(), std::vector<std::string>{c.examId});
      EXPECT_TRUE(overlays(Overlay::error).empty());
      // Five seconds on, the camera is still off and refuses new codes while the attempt is
      // pending, and only one call was sent.
      loop().advance(5);  // no rescan while the attempt runs
      EXPECT_FALSE(camera().isRunning());
      EXPECT_FALSE(camera().feed(code("other")));
      EXPECT_EQ(signup.calls.size(), 1u);
      EXPECT_TRUE(screen.isSigningUp());
    } else {
      EXPECT_TRUE(platform().presenter->openAlerts().empty());
      EXPECT_EQ(overlays(Overlay::error), std::vector<std::string>{"错误的二维码"});
      // The rescan after a bad code comes between 0.99 and 1.01 seconds, and it starts the camera
      // exactly once more.
      loop().advance(0.99);
      EXPECT_FALSE(camera().isRunning());
      loop().advance(0.02);
      EXPECT_TRUE(camera().isRunning());
      EXPECT_EQ(camera().startCount, started + 1);
    }
    // Popping and draining the loop returns to the root with no leftover timer before the next
    // case opens a new screen.
    stacks[2]->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// Pressing "取消" sends nothing, restarts the camera at once and resets the status text.
TEST_F(QRCodeScanTest, DecliningTheQuestionSendsNothingAndScansAgain) {
  auto& screen = open();
  ASSERT_TRUE(camera().feed(code("E1011")));
  EXPECT_FALSE(camera().isRunning());
  ASSERT_TRUE(platform().presenter->press(0));  // "取消"
  EXPECT_TRUE(signup.calls.empty());
  EXPECT_FALSE(screen.isSigningUp());
  EXPECT_TRUE(camera().isRunning());
  EXPECT_EQ(screen.statusText(), "等待扫描二维码");
}

// A picture that holds two codes signs up with the first one only.
TEST_F(QRCodeScanTest, OnlyTheFirstCodeOfAPictureCounts) {
  open();
  ASSERT_TRUE(camera().feed(std::vector<std::string>{code("A"), code("B")}));
  ASSERT_TRUE(platform().presenter->press(1));
  EXPECT_EQ(signup.examIds(), std::vector<std::string>{"A"});
}

// For code 10000, data other than 0 and 1 shows the message as an error and rescans. For 10001,
// data -1 does the same, while data 3 or an empty data shows nothing and leaves the camera
// stopped. An unknown or empty code also shows its message, even an empty one, and rescans.
TEST_F(QRCodeScanTest, EveryReplyOfTheSignupServiceLeadsToItsAction) {
  enum After { rescans, staysStopped };
  const struct {
    const char* code;
    const char* data;
    const char* message;
    const char* error;  // the error overlay, or null
    After after;
  } cases[] = {
      {"10000", "2", "您已报名该考试", "您已报名该考试", rescans},
      {"10000", "", "状态未知", "状态未知", rescans},
      {"10001", "-1", "考试不存在", "考试不存在", rescans},
      {"10001", "3", "名额已满", nullptr, staysStopped},
      {"10001", "", "", nullptr, staysStopped},
      {"20001", "0", "服务繁忙", "服务繁忙", rescans},
      {"", "0", "", "", rescans},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "/" + c.data);
    signup.calls.clear();
    platform().presenter->overlays.clear();
    auto& screen = open();
    ASSERT_TRUE(scanAndConfirm(code("E7")));
    signup.reply(c.code, c.data, c.message);
    if (c.error) {
      EXPECT_EQ(overlays(Overlay::error), std::vector<std::string>{c.error});
    } else {
      EXPECT_TRUE(platform().presenter->overlays.empty());
    }
    EXPECT_TRUE(overlays(Overlay::success).empty());
    EXPECT_FALSE(screen.isSigningUp());
    // The camera state is read twice, at once and again three seconds later, to show the restart
    // is immediate and nothing changes afterwards; no second call is sent in any case, and the
    // screen stays open.
    EXPECT_EQ(camera().isRunning(), c.after == rescans);  // startSearch at once, not a second later
    loop().advance(3);
    EXPECT_EQ(camera().isRunning(), c.after == rescans);
    EXPECT_EQ(signup.calls.size(), 1u);
    EXPECT_TRUE(scanOpen());
    stacks[2]->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// A transport failure shows "报名失败，请重试" and restarts the camera, and the next scan sends a new call
// for its own exam id.
TEST_F(QRCodeScanTest, AFailedCallShowsSignupFailedAndScansAgain) {
  open();
  ASSERT_TRUE(scanAndConfirm(code("E7")));
  signup.fail();
  EXPECT_EQ(overlays(Overlay::error), std::vector<std::string>{"报名失败，请重试"});
  EXPECT_TRUE(camera().isRunning());
  ASSERT_TRUE(scanAndConfirm(code("E8")));
  EXPECT_EQ(signup.examIds(), (std::vector<std::string>{"E7", "E8"}));
}

// The observer is keyed on the fixture and its lambda holds a reference to a local, so it is
// removed before the test ends. On success the screen is popped, the exam list tab is selected,
// the tab bar returns, and once the loop drains the camera is off.
TEST_F(QRCodeScanTest, SuccessPostsTheNotificationLeavesAndSelectsTheExamList) {
  int signedUp = 0;
  platform::notificationCenter().addObserver(this, kQZNotificationSignupSuccess,
                                             [&](const platform::Notification&) { ++signedUp; });
  open(2);
  ASSERT_TRUE(scanAndConfirm(code("E1011")));
  signup.reply("10000", "0");
  EXPECT_EQ(overlays(Overlay::success), std::vector<std::string>{"报名成功"});
  EXPECT_EQ(signedUp, 1);
  EXPECT_FALSE(scanOpen(2));
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_FALSE(tabs->isTabBarHidden());
  loop().runUntilIdle();
  EXPECT_FALSE(camera().isRunning());
  platform::notificationCenter().removeObserver(this);
}

// Each reply with data "1" adds a progress overlay carrying its message and schedules one call for
// the same exam exactly one second later, with none at 0.99 s; the camera stays off throughout.
// After data "0", five more seconds bring no call, so the total stays at four.
TEST_F(QRCodeScanTest, ProcessingRepliesRetryEverySecondUntilTheDataChanges) {
  open();
  ASSERT_TRUE(scanAndConfirm(code("E1011")));
  for (int round = 1; round <= 3; ++round) {
    signup.reply("10000", "1", "报名处理中，请稍候…");
    EXPECT_EQ(overlays(Overlay::progress).size(), static_cast<std::size_t>(round));
    EXPECT_EQ(overlays(Overlay::progress).back(), "报名处理中，请稍候…");
    loop().advance(0.99);
    EXPECT_EQ(signup.calls.size(), static_cast<std::size_t>(round));
    loop().advance(0.02);
    ASSERT_EQ(signup.calls.size(), static_cast<std::size_t>(round + 1));
    EXPECT_EQ(signup.calls.back().examId, "E1011");
    EXPECT_FALSE(camera().isRunning());
  }
  signup.reply("10000", "0");
  EXPECT_EQ(overlays(Overlay::success), std::vector<std::string>{"报名成功"});
  loop().advance(5);
  EXPECT_EQ(signup.calls.size(), 4u);
}

// After kMaxPendingRetries retries there are that many plus one calls; one more processing reply
// gives up: error overlay and status text, the screen no longer signing up, the camera running,
// and no further call even 60 seconds later.
TEST_F(QRCodeScanTest, ASignupThatStaysBeingProcessedIsAskedAfterAtMostThirtyTimes) {
  auto& screen = open();
  ASSERT_TRUE(scanAndConfirm(code("E1011")));
  for (int retry = 0; retry < QZQRCodeScanViewController::kMaxPendingRetries; ++retry) {
    signup.reply("10000", "1", "报名处理中");
    loop().advance(1.01);
  }
  ASSERT_EQ(signup.calls.size(), static_cast<std::size_t>(QZQRCodeScanViewController::kMaxPendingRetries + 1));
  signup.reply("10000", "1", "报名处理中");
  EXPECT_EQ(overlays(Overlay::error), std::vector<std::string>{"报名仍在处理中，请稍后在考试列表中查看"});
  EXPECT_EQ(screen.statusText(), "报名仍在处理中，请稍后在考试列表中查看");
  EXPECT_FALSE(screen.isSigningUp());
  EXPECT_TRUE(camera().isRunning());
  loop().advance(60);
  EXPECT_EQ(signup.calls.size(), static_cast<std::size_t>(QZQRCodeScanViewController::kMaxPendingRetries + 1));
}

TEST_F(QRCodeScanTest, ARetryGoesOnAfterThePersonLeftTheScreen) {
  int signedUp = 0;
  platform::notificationCenter().addObserver(this, kQZNotificationSignupSuccess,
                                             [&](const platform::Notification&) { ++signedUp; });
  // A weak_ptr watches the screen's lifetime across leaving it.
  std::weak_ptr<OAKViewController> weak = open().weak_from_this();
  ASSERT_TRUE(scanAndConfirm(code("E1011")));
  signup.reply("10000", "1", "报名处理中");
  ASSERT_NE(stacks[2]->popViewController(true), nullptr);
  loop().runUntilIdle();
  EXPECT_FALSE(camera().isRunning());  // leaving the screen turns the camera off
  // The camera stops on leaving, but the scheduled retry still holds the screen, so the retry
  // fires after one second and its success posts the notification without popping the root.
  EXPECT_FALSE(weak.expired());         // the pending retry keeps the screen
  loop().advance(1.01);
  ASSERT_EQ(signup.calls.size(), 2u);
  signup.reply("10000", "0");
  EXPECT_EQ(signedUp, 1);
  EXPECT_EQ(stacks[2]->viewControllers().size(), 1u);  // nothing else was popped
  // The stored sign-up callbacks are the last holders of the screen; once they are dropped and the
  // loop drains, the screen is destroyed and the camera stays off.
  signup.calls.clear();  // drop the callbacks that hold the screen
  loop().runUntilIdle();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(camera().isRunning());
  platform::notificationCenter().removeObserver(this);
}

// A failure that arrives after the person left still shows the error overlay, but the camera is
// not restarted, not even two seconds later.
TEST_F(QRCodeScanTest, AFailedAttemptAfterLeavingDoesNotTurnTheCameraBackOn) {
  open();
  ASSERT_TRUE(scanAndConfirm(code("E1")));
  stacks[2]->popViewController(false);
  loop().runUntilIdle();
  signup.fail();
  EXPECT_EQ(overlays(Overlay::error), std::vector<std::string>{"报名失败，请重试"});
  EXPECT_FALSE(camera().isRunning());
  loop().advance(2);
  EXPECT_FALSE(camera().isRunning());
}

// With access denied the camera is never started; a plain alert with one button appears, feeding
// is refused, and pressing it leaves the scan screen without any sign-up.
TEST_F(QRCodeScanTest, CameraAccessDeniedShowsTheAlertWhoseButtonGoesBack) {
  camera().authorization = CameraAuthorization::denied;
  open();
  EXPECT_FALSE(camera().isRunning());
  EXPECT_EQ(camera().startCount, 0);
  auto alerts = platform().presenter->openAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_FALSE(alerts[0]->isActionSheet);
  EXPECT_EQ(alerts[0]->title, "提示");
  EXPECT_EQ(alerts[0]->message, "请在设备的\"设置-隐私-相机\"中允许访问相机。");
  EXPECT_EQ(alerts[0]->buttons, std::vector<std::string>{"确定"});
  EXPECT_FALSE(camera().feed("examid=1"));
  ASSERT_TRUE(platform().presenter->press(0));
  EXPECT_FALSE(scanOpen());
  EXPECT_TRUE(signup.calls.empty());
}

// Not determined and restricted start the camera just as authorized does, with no alert; each pop
// turns the camera off again before the next status.
TEST_F(QRCodeScanTest, EveryStatusButDeniedStartsTheCamera) {
  for (auto status : {CameraAuthorization::notDetermined, CameraAuthorization::restricted,
                      CameraAuthorization::authorized}) {
    camera().authorization = status;
    open();
    EXPECT_TRUE(camera().isRunning());
    EXPECT_TRUE(platform().presenter->openAlerts().empty());
    stacks[2]->popToRootViewController(false);
    loop().runUntilIdle();
    EXPECT_FALSE(camera().isRunning());
  }
}

// Without a camera nothing starts and no dimming is drawn, but codes passed to recognise still go
// through the same question. recognise returns false while a sign-up is pending and accepts again
// once that call fails.
TEST_F(QRCodeScanTest, WithoutACameraCodesFromAPictureStillSignUp) {
  camera().present = false;
  auto& screen = open();
  EXPECT_EQ(camera().startCount, 0);
  EXPECT_FALSE(screen.scanView()->showsDimming());
  EXPECT_TRUE(platform().presenter->openAlerts().empty());
  EXPECT_TRUE(screen.scanView()->recognise({code("E1011")}));
  ASSERT_TRUE(platform().presenter->press(1));
  EXPECT_EQ(signup.examIds(), std::vector<std::string>{"E1011"});
  EXPECT_FALSE(screen.scanView()->recognise({code("E2")}));  // busy with the first
  signup.fail();
  EXPECT_TRUE(screen.scanView()->recognise({code("E2")}));
  ASSERT_TRUE(platform().presenter->press(1));
  EXPECT_EQ(signup.examIds(), (std::vector<std::string>{"E1011", "E2"}));
}

// --- TLScanView geometry and motion -------------------------------------

class ScanViewTest : public testing::HeadlessTest {};

TEST_F(ScanViewTest, FrameDimmingRegionAndHintFollowTheViewSize) {
  // For a 375 by 603 view, the 326 square frame is centred: x is (375 - 326) / 2 = 24.5 and y is
  // (603 - 326) / 2 = 138.5, so its bottom is 464.5. The four dimming rectangles cover the space
  // above, below, left and right of it.
  auto view = std::make_shared<TLScanView>(375, 603);
  using Rect = TLScanView::Rect;
  EXPECT_EQ(view->coverFrame(), (Rect{24.5, 138.5, 326, 326}));
  EXPECT_EQ(view->lineFrame(), (Rect{24.5, 138.5, 326, 2}));
  EXPECT_EQ(view->dimmingRects(), (std::vector<Rect>{{0, 0, 375, 138.5},
                                                     {0, 464.5, 375, 138.5},
                                                     {0, 138.5, 24.5, 326},
                                                     {350.5, 138.5, 24.5, 326}}));
  // The region of interest is the frame divided by the view size, each axis on its own.
  const Rect roi = view->regionOfInterest();
  EXPECT_DOUBLE_EQ(roi.x, 24.5 / 375);
  EXPECT_DOUBLE_EQ(roi.y, 138.5 / 603);
  EXPECT_DOUBLE_EQ(roi.width, 326.0 / 375);
  EXPECT_DOUBLE_EQ(roi.height, 326.0 / 603);
  // The hint sits 15 points below the frame and is centred horizontally on the view.
  EXPECT_EQ(view->hintFrame().y, 464.5 + 15);
  EXPECT_EQ(view->hintFrame().x + view->hintFrame().width / 2, 375.0 / 2);

  // The camera gets the region when it is set up.
  view->startSearch();
  // The region reaches the camera only when startSearch sets it up.
  EXPECT_DOUBLE_EQ(platform().camera->regionOfInterest.y, 138.5 / 603);
  EXPECT_TRUE(view->showsDimming());

  // A new size: camera off and line hidden at once, the new layout 0.1 s later.
  view->setBounds(414, 736);
  EXPECT_FALSE(platform().camera->isRunning());
  EXPECT_TRUE(view->isLineHidden());
  EXPECT_EQ(view->coverFrame().x, 24.5);
  loop().advance(0.11);
  EXPECT_FALSE(view->isLineHidden());
  EXPECT_EQ(view->coverFrame(), (Rect{44, 205, 326, 326}));
  // The line starts again at the new frame's top (it keeps moving meanwhile).
  EXPECT_EQ(view->lineFrame().x, 44);
  EXPECT_EQ(view->lineFrame().width, 326);
  EXPECT_GE(view->lineFrame().y, 205);
  // The line keeps its timer running during the wait, so by the time of this check it may already
  // have moved up to three steps below the new top.
  EXPECT_LE(view->lineFrame().y, 205 + 3);
  EXPECT_TRUE(platform().camera->isRunning());
  EXPECT_DOUBLE_EQ(platform().camera->regionOfInterest.x, 44.0 / 414);
  // invalidate stops the view's timers so nothing fires after the test ends.
  view->invalidate();
}

// The line moves one point per kLineInterval tick, turns at offset 324 (frame height 326 minus
// line height 2) at the bottom and at -2 at the top; from 324 to -2 takes 326 moves, so the turns
// fall at moves 324, 650 and 976.
TEST_F(ScanViewTest, TheLineBouncesBetweenTheFramesBottomAndTop) {
  auto view = std::make_shared<TLScanView>(375, 603);
  const double top = view->coverFrame().y;
  EXPECT_TRUE(view->downDirection());
  view->startSearch();  // fires the line once at once
  EXPECT_TRUE(view->isLineTimerRunning());
  // (moves since start, line y above the frame top, moving down)
  const struct {
    int moves;
    double offset;
    bool down;
  } cases[] = {
      {1, 1, true},      {100, 100, true}, {323, 323, true}, {324, 324, false}, {325, 323, false},
      {648, 0, false},   {650, -2, true},  {651, -1, true},  {975, 323, true},  {976, 324, false},
  };
  // Counting starts at 1 because startSearch already moved the line once.
  int moves = 1;
  for (const auto& c : cases) {
    while (moves < c.moves) {
      loop().advance(TLScanView::kLineInterval);
      ++moves;
    }
    EXPECT_DOUBLE_EQ(view->lineFrame().y - top, c.offset) << "after " << c.moves << " moves";
    EXPECT_EQ(view->downDirection(), c.down) << "after " << c.moves << " moves";
  }
  view->invalidate();
  EXPECT_FALSE(view->isLineTimerRunning());
  const double stoppedAt = view->lineFrame().y;
  // After invalidate the timer is stopped, and a further second leaves the line exactly where it
  // stopped.
  loop().advance(1);
  EXPECT_EQ(view->lineFrame().y, stoppedAt);
}

// Destroying the view stops the camera and drops its result callback: a camera restarted by hand
// refuses fed text and the callback never runs; advancing the loop checks that no timer of the
// dead view fires.
TEST_F(ScanViewTest, ADestroyedViewLeavesTheCameraOffAndDeaf) {
  bool heard = false;
  {
    auto view = std::make_shared<TLScanView>(375, 603);
    view->setScanResult([&](const std::string&) { return heard = true; });
    view->startSearch();
    ASSERT_TRUE(platform().camera->isRunning());
  }
  EXPECT_FALSE(platform().camera->isRunning());
  platform().camera->start();
  EXPECT_FALSE(platform().camera->feed("examid=1"));
  EXPECT_FALSE(heard);
  loop().advance(1);  // no timer of the dead view fires
}

}  // namespace
}  // namespace quizdeck
