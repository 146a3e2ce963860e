// The version check against the sandbox's /Check, its reply set through the
// sandbox's configuration: when the upgrade alert appears, its buttons, and
// which installation addresses are opened. The build number is "100".

#include "SandboxEngineTest.h"

namespace quizdeck {
namespace {

// Checks the upgrade flow end to end; presenter() records the alerts shown and
// platform().urlOpener records the addresses opened.
class UpgradeCheckTest : public testing::SandboxEngineTest {
 protected:
  // Runs the client's check and waits for the reply to be handled.
  void check() {
    // The mark lets the wait below see only this check's request.
    mark();
    client().autoUpdate();
    // Seeing the /Check/ request is not enough, so settle lets the reply be handled before the
    // test looks at alerts.
    ASSERT_TRUE(runUntil([&] { return !logged("/Check/").empty(); }));
    settle();
  }
  std::size_t openAlerts() { return presenter().openAlerts().size(); }
  // This returns a reference to the opener's list, so clearing it between cases changes what later
  // checks see.
  std::vector<std::string>& opened() { return platform().urlOpener->opened; }
};

TEST_F(UpgradeCheckTest, SameBuildOrAFailedCheckShowsNothing) {
  const struct {
    const char* name;
    nlohmann::json fault;  // on /Check/, none when null
  } cases[] = {
      {"same build", nullptr},  // the sandbox answers code "100" by default
      {"HTTP 500", {{"status", 500}}},
      {"dropped connection", {{"drop", true}, {"count", 2}}},
  };
  // The dropped-connection rule has a count of 2, so a second attempt would be dropped as well;
  // none of the three cases may show an alert.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's rule gets its path here, so it applies only to the /Check/ requests.
    if (!c.fault.is_null()) {
      nlohmann::json fault = c.fault;
      fault["path"] = "/Check/";
      addFault(fault);
    }
    check();
    const auto asked = logged("/Check/");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].method, "GET");
    // The check goes to the application id 40007 and the device kind, "iphone" when the device is
    // not a tablet.
    EXPECT_EQ(asked[0].path, "/Check/40007/iphone");
    EXPECT_TRUE(presenter().shown.empty());
  }
  // The manifest address follows from the same check path, with "/manifest.plist" appended,
  // whether or not an alert was shown.
  EXPECT_EQ(engine().plistUrl(), base() + "/Check/40007/iphone/manifest.plist");
}

TEST_F(UpgradeCheckTest, NewBuildIsOfferedOnceAtATime) {
  configure({{"upgrade", {{"code", "101"}, {"description", "修复了若干问题"}}}});
  check();
  ASSERT_EQ(presenter().shown.size(), 1u);
  EXPECT_EQ(presenter().shown[0].title, "新版本(101)");
  EXPECT_EQ(presenter().shown[0].message, "修复了若干问题");
  EXPECT_EQ(presenter().shown[0].buttons, (std::vector<std::string>{"更新版本", "下次再说"}));

  // A newer build arriving while its alert is still open adds no second alert.
  check();  // a second reply while the alert is up
  EXPECT_EQ(presenter().shown.size(), 1u);
  EXPECT_EQ(openAlerts(), 1u);

  // Button 1 is the later button; it opens nothing and closes the alert, so the next check can
  // show a new one.
  ASSERT_TRUE(presenter().press(1));  // 下次再说
  EXPECT_TRUE(opened().empty());
  check();
  ASSERT_EQ(presenter().shown.size(), 2u);
  ASSERT_TRUE(presenter().press(0));  // 更新版本
  EXPECT_EQ(opened(), (std::vector<std::string>{base() + "/Check/40007/iphone/manifest.plist"}));
}

TEST_F(UpgradeCheckTest, EnforcedUpdateOnATabletHasNoLaterButton) {
  // With tablet set, the check path and the manifest address use "ipad".
  platform().device->tablet = true;
  configure({{"upgrade", {{"code", "102"}, {"enforce", 1}}}});
  check();
  const auto asked = logged("/Check/");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].path, "/Check/40007/ipad");
  ASSERT_EQ(presenter().shown.size(), 1u);
  // With enforce set to 1 only the update button is offered, so the alert cannot be put off.
  EXPECT_EQ(presenter().shown[0].buttons, (std::vector<std::string>{"更新版本"}));
  ASSERT_TRUE(presenter().press(0));
  EXPECT_EQ(opened(), (std::vector<std::string>{base() + "/Check/40007/ipad/manifest.plist"}));
}

TEST_F(UpgradeCheckTest, OnlyWebAddressesAreOpened) {
  const struct {
    std::string url;
    bool opens;
  } cases[] = {
      {"itms-services://?action=download-manifest&url=https://dl.example/app.plist", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"httpx://dl.example/app.plist", false},
      {"http:dl.example/app.plist", false},
      {"HTTPS://dl.example/app.plist", true},
      {"https://dl.example/app.plist", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    opened().clear();
    // Each case offers a new build whose reply carries the case's address as the installation URL.
    configure({{"upgrade", {{"code", "103"}, {"url", c.url}}}});
    check();
    // The previous case's alert was closed by its button press, so each case finds exactly one
    // open alert.
    ASSERT_EQ(openAlerts(), 1u);
    ASSERT_TRUE(presenter().press(0));
    // Only http and https followed by "//" are opened, with the scheme matched in any letter case;
    // every other scheme is ignored when the button is pressed.
    EXPECT_EQ(opened(), c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    // Pressing the update button leaves the client ready to show the alert again.
    EXPECT_TRUE(engine().shouldShowUpgradeAlert());
  }
}

}  // namespace
}  // namespace quizdeck
