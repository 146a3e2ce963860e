/*
 * Checks how QZExam::descForExamStatus and QZExam::colorForExamStatus turn an exam's status code,
 * device id, end time and examlib into a label and a pair of colours. The fixture stores
 * kThisDevice in the keychain under OAUserManagerUDID. It also writes a one-colour theme bundle
 * into its own resource directory and switches to it, so the second colour of idle statuses can be
 * compared with kBar. End times are set relative to the headless test clock. The first returned
 * colour is compared with the case's text colour, and the second with its marker.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/OAKUserManager.h"
#include "core/QZExam.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

using testing::HeadlessTest;

const Color kRed = Color::rgb(255, 45, 81);
const Color kOrange = Color::rgb(245, 124, 0);
// Light grey given as fractions: each channel is 2/3 with full alpha. Every status other than 0 to
// 2 expects it as text colour.
const Color kLightGrey{2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1};

// Identifier this device reports once SetUp has stored it, so a case whose deviceid equals it
// counts as started here.
constexpr const char* kThisDevice = "11111111-2222-4333-8444-555555555555";

// Must equal the 0,128,128,1 navigation bar tint written into theme.plist below; idle statuses
// expect it as their marker colour.
const Color kBar = Color::rgb(0, 128, 128);

// A theme bundle holding only the navigation bar colour, in a resource
// directory of the test's own.
class RecordsExamStatusTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Stored before any exam is checked, so status 2 cases can compare their deviceid against this
    // identifier.
    platform().keychain->setPassword("OAUserManagerUDID", kThisDevice);
    const auto resources = platform().paths->root() / "resources";
    std::filesystem::create_directories(resources / "Records.bundle");
    // The tint is given as type 1 with a comma-separated RGBA text; kBar has to match these
    // numbers.
    std::ofstream(resources / "Records.bundle" / "theme.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>naviBarBarTintColor</key><dict><key>type</key><integer>1</integer><key>value</key><string>0,128,128,1</string></dict>
</dict></plist>
)";
    // The resource directory is set before useTheme so the theme manager finds Records.bundle
    // there.
    platform().paths->setResourceDir(resources);
    OAKThemeManager::sharedInstence().useTheme("Records", 0);
  }
};

TEST_F(RecordsExamStatusTest, LabelAndColoursFollowTheStatusTable) {
  // sameAsText means the marker repeats the text colour; themeBar means the marker is the theme's
  // bar colour kBar.
  enum class Marker { sameAsText, themeBar };
  struct Case {
    const char* name;
    std::uint64_t code;
    std::optional<std::string> deviceid;
    std::optional<double> endOffset;  // endtime relative to now, seconds
    std::int64_t examlib;
    std::string label;
    Color text;
    Marker marker;
  };
  // Casting -1 to unsigned gives the largest uint64 value, which must read as unknown like code 8.
  const std::uint64_t minusOne = static_cast<std::uint64_t>(-1);
  // Only status 2 depends on other fields: it shows the running label only when deviceid names
  // another, non-empty device, endtime is strictly after now and examlib is 0. An offset of 0
  // already counts as closed. The largest int64 is the not-found code, while one past it is plain
  // unknown.
  const std::vector<Case> cases = {
      {"0 running", 0, std::nullopt, std::nullopt, 0, "考试中", kOrange, Marker::sameAsText},
      {"1 running", 1, std::nullopt, std::nullopt, 1, "考试中", kOrange, Marker::sameAsText},
      {"2 moved, open, special", 2, "OTHER-DEVICE", 60, 0, "考试中", kOrange, Marker::sameAsText},
      {"2 moved, open, practice", 2, "OTHER-DEVICE", 60, 1, "未交卷", kRed, Marker::sameAsText},
      {"2 moved, closed", 2, "OTHER-DEVICE", -60, 0, "未交卷", kRed, Marker::sameAsText},
      {"2 moved, closing now", 2, "OTHER-DEVICE", 0, 0, "未交卷", kRed, Marker::sameAsText},
      {"2 moved, no end", 2, "OTHER-DEVICE", std::nullopt, 0, "未交卷", kRed, Marker::sameAsText},
      {"2 this device", 2, kThisDevice, 60, 0, "未交卷", kRed, Marker::sameAsText},
      {"2 this device, practice", 2, kThisDevice, -60, 1, "未交卷", kRed, Marker::sameAsText},
      {"2 no device", 2, std::nullopt, 60, 0, "未交卷", kRed, Marker::sameAsText},
      {"2 empty device", 2, "", 60, 0, "未交卷", kRed, Marker::sameAsText},
      {"3", 3, std::nullopt, std::nullopt, 0, "即将开始", kLightGrey, Marker::themeBar},
      {"4", 4, std::nullopt, std::nullopt, 0, "审批中", kLightGrey, Marker::themeBar},
      {"5", 5, std::nullopt, std::nullopt, 0, "审批拒绝", kLightGrey, Marker::themeBar},
      {"6", 6, std::nullopt, std::nullopt, 0, "考试结束", kLightGrey, Marker::themeBar},
      {"7", 7, std::nullopt, std::nullopt, 0, "未参考", kLightGrey, Marker::themeBar},
      {"8 unknown", 8, std::nullopt, std::nullopt, 0, "未知", kLightGrey, Marker::themeBar},
      {"negative", minusOne, std::nullopt, std::nullopt, 0, "未知", kLightGrey, Marker::themeBar},
      {"not found", 9223372036854775807ULL, std::nullopt, std::nullopt, 0, "- -", kLightGrey, Marker::themeBar},
      {"just past not found", 9223372036854775808ULL, std::nullopt, std::nullopt, 0, "未知", kLightGrey,
       Marker::themeBar},
  };
  // Each case starts from a fresh QZExam, so endtime stays unset whenever endOffset is empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZExam exam;
    exam.examStatus = c.code;
    exam.deviceid = c.deviceid;
    exam.examlib = c.examlib;
    // The end time comes from the test clock, so 60 means one minute after now and -60 one minute
    // before.
    if (c.endOffset) exam.endtime = platform::Date{clock().now() + *c.endOffset};
    EXPECT_EQ(QZExam::descForExamStatus(exam), c.label);
    const auto colours = QZExam::colorForExamStatus(exam);
    EXPECT_EQ(colours[0], c.text);
    EXPECT_EQ(colours[1], c.marker == Marker::sameAsText ? c.text : kBar);
  }
}

TEST_F(RecordsExamStatusTest, StartedAttemptFollowsTheClockAndThisDevicesIdentifier) {
  QZExam exam;
  exam.examStatus = 2;
  exam.deviceid = "OTHER-DEVICE";
  // Ten seconds ahead: the attempt stays open until the clock reaches this time.
  exam.endtime = platform::Date{clock().now() + 10};
  EXPECT_EQ(QZExam::descForExamStatus(exam), "考试中");
  // After 10 seconds now equals endtime, which already counts as closed.
  clock().advance(10);
  EXPECT_EQ(QZExam::descForExamStatus(exam), "未交卷");

  // The attempt was started here after all: never "考试中".
  exam.endtime = platform::Date{clock().now() + 10};
  // Once this device reports the exam's deviceid, the attempt counts as started here and shows the
  // not-submitted label, even with endtime ahead again.
  OAKUserManager::sharedInstence().setUDID("OTHER-DEVICE");
  EXPECT_EQ(QZExam::descForExamStatus(exam), "未交卷");
}

TEST_F(RecordsExamStatusTest, IdleMarkerIsClearWithoutATheme) {
  // Without a theme, the marker of an idle status has alpha 0 while the text colour stays light
  // grey.
  restart();  // the theme manager starts with no theme
  QZExam exam;
  exam.examStatus = 6;
  const auto colours = QZExam::colorForExamStatus(exam);
  EXPECT_EQ(colours[0], kLightGrey);
  EXPECT_EQ(colours[1].a, 0.0);
}

}  // namespace
}  // namespace quizdeck
