#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gateway/CryptoPrimitives.h"
#include "gateway/KELRequestForms.h"

namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Runs quizdeck-cli through the shell: `args` is a shell fragment, `input`
// goes to its standard input.
CliRun cli(const std::string& args, const std::string& input = "") {
  // ctest runs the tests of this program in parallel processes: one set of
  // files per process.
  const std::string base = ::testing::TempDir() + "quizdeck-cli-test-" + std::to_string(::getpid());
  {
    std::ofstream(base + ".in", std::ios::binary) << input;
  }
  const std::string command = std::string("'") + QUIZDECK_CLI + "' " + args + " <'" + base + ".in' >'" + base +
                              ".out' 2>'" + base + ".err'";
  const int raw = std::system(command.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(base + ".out"), slurp(base + ".err")};
}

TEST(CliTest, ResultsAloneOnStandardOutput) {
  const std::string signature = quizdeck::crypto::md5Hex(R"(["u1","d1"]#S#K)") + "\n";
  const struct {
    const char* args;
    const char* input;
    std::string out;
  } cases[] = {
      {R"(sign '["u1","d1"]' S K)", "", signature},
      {R"(sign '[ "u1",  "d1" ]' S K)", "", signature},  // signed as the client would send it
      {"sign - S K", "[\"u1\",\"d1\"]\n", signature},
      {"token 1700000000123 tkpa5820", "", quizdeck::KELRequestForms::sessionKeyToken(1700000000123, "tkpa5820") + "\n"},
      {"md5 abc", "", "900150983cd24fb0d6963f7d28e17f72\n"},
      {"md5", "abc\n", "900150983cd24fb0d6963f7d28e17f72\n"},
      {"md5-file -", "abc\n", quizdeck::crypto::md5Hex("abc\n") + "\n"},  // bytes exactly as they are
      {"blowfish-encrypt abcdefgh example.org 0", "", ""},
  };
  for (const auto& c : cases) {
    const CliRun run = cli(c.args, c.input);
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out) << c.args;
    }
    EXPECT_EQ(run.err, "") << c.args;
  }
  EXPECT_EQ(cli("blowfish-encrypt abcdefgh example.org").out.size(), 17u);
}

// What a submission sends: the digest over the upload answers (decoded,
// ordered by value, joined with "," only for text questions) followed by the
// application key, and the objective score rounded half to even.
TEST(CliTest, DigestPrintsTheSubmissionDigestAndObjectiveScore) {
  using quizdeck::crypto::md5Hex;
  // "QQ==" A, "Qw==" C, "5L2g" 你, "5aW9" 好.
  const std::string radioA = R"({"type":"radio","correct":"A","score":"2.5","answer":"{\"k\":\"QQ==\"}"})";
  const std::string checkboxCA = R"({"type":"checkbox","correct":"AC","score":"1","answer":"{\"x\":\"Qw==\",\"y\":\"QQ==\"}"})";
  const std::string textTwo = R"({"type":"text","score":"5","answer":"{\"a\":\"5L2g\",\"b\":\"5aW9\"}"})";
  const std::string unanswered = R"({"type":"radio","correct":"B","score":"3"})";
  const struct {
    std::string questions;
    std::string digest;
    std::string score;
  } cases[] = {
      {"[]", md5Hex("tkpa5820"), "0"},
      {"[" + radioA + "]", md5Hex("Atkpa5820"), "2"},  // 2.5 rounds to the even 2
      {"[" + radioA + "," + checkboxCA + "]", md5Hex("AACtkpa5820"), "4"},  // 3.5 to the even 4
      {"[" + textTwo + "," + radioA + "]", md5Hex("你,好Atkpa5820"), "2"},  // text questions never score
      {"[" + unanswered + "]", md5Hex("tkpa5820"), "0"},
  };
  for (const auto& c : cases) {
    const CliRun run = cli("digest -", c.questions);
    EXPECT_EQ(run.status, 0) << c.questions << ": " << run.err;
    EXPECT_EQ(run.out, c.digest + "\n" + c.score + "\n") << c.questions;
  }
}

TEST(CliTest, CookieTextRoundTrips) {
  const CliRun encoded = cli("cookie-encode '王小明 JSESSIONID=1'");
  ASSERT_EQ(encoded.status, 0);
  const CliRun decoded = cli("cookie-decode -", encoded.out);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out, "王小明 JSESSIONID=1\n");
}

TEST(CliTest, BadInputGivesOneLineOnStandardErrorAndFailure) {
  for (const char* args : {"sign '{bad' S K", "sign '\"text\"' S K", "sign '[1]'", "token 12a K",
                           "md5-file /nonexistent/x", "digest '{bad'", "digest '{\"answer\":\"\"}'", "digest '[{}, 3]'",
                           "cookie-decode '*not base64*'", "blowfish-encrypt '' key", "no-such-command"}) {
    const CliRun run = cli(args);
    EXPECT_NE(run.status, 0) << args;
    EXPECT_EQ(run.out, "") << args;
    ASSERT_FALSE(run.err.empty()) << args;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << args << ": " << run.err;
  }
}

TEST(CliTest, HelpListsCommandsAndExplainsEach) {
  const CliRun global = cli("--help");
  EXPECT_EQ(global.status, 0);
  for (const char* name :
       {"sign", "token", "digest", "md5-file", "cookie-encode", "cookie-decode", "blowfish-encrypt", "md5"}) {
    EXPECT_NE(global.out.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
  const CliRun sign = cli("sign --help");
  EXPECT_EQ(sign.status, 0);
  EXPECT_NE(sign.out.find("usage: quizdeck-cli sign PAYLOAD_JSON SESSION_KEY APP_KEY"), std::string::npos);
  EXPECT_NE(sign.out.find("re-serialised"), std::string::npos);
}

}  // namespace
