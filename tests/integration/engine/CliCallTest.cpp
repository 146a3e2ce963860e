// `quizdeck-cli call` run as a program against the sandbox: the payload on
// standard output, "code message" on standard error, and what it sent.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "SandboxEngineTest.h"
#include "gateway/CryptoPrimitives.h"
#include "support/FileUtil.h"

#ifdef QUIZDECK_CLI

namespace quizdeck {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

class CliCallTest : public testing::SandboxEngineTest {
 protected:
  // Runs `quizdeck-cli call` with a fresh home directory; `args` is a shell
  // fragment following the gateway option.
  CliRun call(const std::string& args) {
    const std::filesystem::path dir = platform().paths->root() / "cli";
    std::filesystem::create_directories(dir / "home");
    const std::string command = "timeout 20 '" + std::string(QUIZDECK_CLI) + "' call --gateway " + base() +
                                "/external-gateway --home '" + (dir / "home").string() + "' " + args + " >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = support::readFile(dir / "out").value_or("");
    run.err = support::readFile(dir / "err").value_or("");
    return run;
  }
};

TEST_F(CliCallTest, PrintsThePayloadOfOneSignedCall) {
  mark();
  const CliRun run = call("--user u1001 40016 qzdeck.appservice.myexam.getmyexamlistnew '[\"u1001\",\"\"]'");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.out.ends_with("\n"));
  const nlohmann::json payload = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(payload.is_object()) << run.out;
  ASSERT_TRUE(payload["data"].is_array());
  EXPECT_EQ(payload["data"].size(), 10u);
  EXPECT_EQ(payload["data"][0]["examid"], "E1001");
  EXPECT_TRUE(payload["content"].is_string());

  // A key request for the user, then the call signed with the key it got.
  const auto sent = logged();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_TRUE(sent[0].path.starts_with("/external-gateway/40007/u1001/")) << sent[0].path;
  EXPECT_EQ(sent[1].method, "POST");
  EXPECT_EQ(sent[1].body, R"(["u1001",""])");
  const std::string prefix = "/external-gateway/";
  const std::string key = sent[1].path.substr(prefix.size(), 32);
  EXPECT_EQ(sent[1].path, prefix + key + "/40007/40016/qzdeck.appservice.myexam.getmyexamlistnew/snapshot/" +
                              crypto::md5Hex(sent[1].body + "#" + key + "#tkpa5820"));
  EXPECT_EQ(sent[1].header("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(CliCallTest, FailuresExitNonZeroWithCodeAndMessage) {
  const struct {
    const char* name;
    std::string args;
    std::string errorLine;  // the start of standard error
    std::size_t sent;       // requests the sandbox received
  } cases[] = {
      {"unknown service", "--user u1001 40016 qzdeck.appservice.nosuch '[\"u1001\"]'",
       "20004 服务不存在: qzdeck.appservice.nosuch\n", 2},
      {"service refusal", "--user u1001 40016 qzdeck.appservice.individualcenter.getuserinfo '[\"\"]'",
       "10001 用户不存在\n", 2},
      // No session key for an unknown user: the call is never sent.
      {"no session", "--user u9999 40016 qzdeck.appservice.myexam.getmyexamlistnew '[\"u9999\",\"\"]'", "403 ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mark();
    const CliRun run = call(c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, 124) << "timed out";
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(c.errorLine)) << run.err;
    EXPECT_EQ(logged().size(), c.sent);
  }
}

}  // namespace
}  // namespace quizdeck

#endif  // QUIZDECK_CLI
