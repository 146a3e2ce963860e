/*
 * Covers three helpers. naturalCompare and NaturalLess order strings with runs of digits compared
 * by numeric value. safeDirectoryName and loginFromDirectoryName map a login to a single path
 * component and back. base64Encode and base64DecodeToString encode and decode text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Base64.h"
#include "support/NaturalOrder.h"
#include "support/SafeName.h"

namespace quizdeck::support {
namespace {

TEST(NaturalOrderTest, DigitRunsCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"9", "10", -1},     {"a2", "a10", -1},  {"abc", "abd", -1}, {"QQ==", "Qw==", -1},
      {"007", "7", 0},     {"x7y", "x07y", 0}, {"", "a", -1},      {"b", "a", 1},
      {"10a", "10b", -1},  {"2", "2a", -1},    {"Z", "a", -1},     {"100", "99", 1},
      {"12345678901234567890", "12345678901234567891", -1},
  };
  for (const auto& c : cases) {
    const int r = naturalCompare(c.a, c.b);
    // Only the sign of the result is compared, and each pair is also tried reversed. "007" equals
    // "7", twenty-digit runs compare correctly, and "Z" sorts before "a", so letters are compared
    // without case folding.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    const int back = naturalCompare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
  std::vector<std::string> seq = {"10", "9", "1", "2"};
  std::sort(seq.begin(), seq.end(), NaturalLess{});
  EXPECT_EQ(seq, (std::vector<std::string>{"1", "2", "9", "10"}));
}

TEST(SafeNameTest, HostileNamesStayInsideAndMappingIsReversible) {
  const std::string cases[] = {"zhangsan", "li.si@org", "王小明", "../../etc", "..", ".", "a/b",
                               "a\\b", std::string("nul\0x", 5), "50%", "%2F", ".hidden", "a b"};
  std::vector<std::string> mapped;
  for (const auto& login : cases) {
    // Each mapped name must lack separators and NUL, must not be "." or "..", and must not start
    // with a dot. It then names one entry directly inside whatever directory it is joined to, and
    // loginFromDirectoryName must give back the exact login.
    const auto name = safeDirectoryName(login);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    EXPECT_EQ(name.find('\0'), std::string::npos) << name;
    EXPECT_NE(name, "..");
    EXPECT_NE(name, ".");
    EXPECT_NE(name.front(), '.');
    EXPECT_EQ(loginFromDirectoryName(name), login);
    mapped.push_back(name);
  }
  EXPECT_EQ(safeDirectoryName("zhangsan"), "zhangsan");
  EXPECT_EQ(safeDirectoryName("li.si@org"), "li.si@org");
  std::sort(mapped.begin(), mapped.end());
  // After sorting, adjacent_find finds any two equal names. Inputs such as "%2F", "50%", "a/b" and
  // "a\\b" are included, so an escape scheme that collides would show here.
  EXPECT_EQ(std::adjacent_find(mapped.begin(), mapped.end()), mapped.end()) << "two names share a directory";
  EXPECT_EQ(safeDirectoryName(""), "");
}

TEST(Base64Test, EncodesAndDecodesByTheGatewayRules) {
  EXPECT_EQ(base64Encode(std::string_view("")), "");
  EXPECT_EQ(base64Encode(std::string_view("f")), "Zg==");
  EXPECT_EQ(base64Encode(std::string_view("fo")), "Zm8=");
  EXPECT_EQ(base64Encode(std::string_view("foobar")), "Zm9vYmFy");
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"Zm9vYmFy", "foobar"}, {"Zg==", "f"}, {"Zg", "f"}, {"Zm8", "fo"}, {" Zm 9v\nYm=Fy ", "foobar"},
      {"", ""},               {"Z", std::nullopt}, {"Zm9v*mFy", std::nullopt}, {"Zm9v\xC3\xA9", std::nullopt},
      {"QQ==", "A"},
  };
  // Decoding skips whitespace, accepts missing padding and passes over a stray '=', so " Zm
  // 9v\nYm=Fy " gives foobar. A single leftover character, a symbol outside the alphabet, or a
  // non-ASCII byte gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(base64DecodeToString(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quizdeck::support
