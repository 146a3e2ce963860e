// Failures as the sandbox produces them: refusals inside the gateway's
// reply, broken transfers of service calls, and paper downloads (appending,
// cut short).

#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "SandboxEngineTest.h"
#include "support/FileUtil.h"

namespace quizdeck {
namespace {

using testing::CallOutcome;

// Adds a way to drop every fault rule the sandbox holds, using the same hook-token header as the
// base fixture's hook calls.
class FailureTest : public testing::SandboxEngineTest {
 protected:
  void clearFaults() {
    httplib::Client hooks(sandbox().host(), sandbox().port());
    hooks.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox().hookToken()}});
    const auto reply = hooks.Delete("/__sandbox/faults");
    ASSERT_TRUE(reply && reply->status == 200);
  }
};

// Reads payload.data.userid, giving an empty string when there is no payload or when either field
// is absent.
std::string userIdOf(const KELDataBody& body) {
  return body.payload ? body.payload->value("data", nlohmann::json::object()).value("userid", std::string()) : "";
}

// Each case makes one engine call and checks two things: the text that CallOutcome records, and
// that exactly one callback fired.
TEST_F(FailureTest, GatewayRefusalsReachTheErrorCallbackWithTheirDescription) {
  signIn();
  using Cooked = KELHTTPEngine::CookedBlock;
  struct Case {
    const char* name;
    std::function<void(KELHTTPEngine&, CallOutcome&)> call;
    std::string outcome;
  };
  const Case cases[] = {
      {"sign-on accepted",
       [](KELHTTPEngine& e, CallOutcome& o) {
         // The success callback records "ok" followed by the user id from the reply, so a
         // successful sign-on shows up as text.
         e.loginWithUserName(std::string("demo"), std::string("quizdeck"),
                             Cooked([&o](const KELDataBody& b) { o.set("ok " + userIdOf(b)); }), o.failure());
       },
       "ok u1001"},
      {"sign-on refused",
       [](KELHTTPEngine& e, CallOutcome& o) {
         e.loginWithUserName(std::string("demo"), std::string("wrong"),
                             Cooked([&o](const KELDataBody&) { o.set("ok"); }), o.failure());
       },
       "10001 用户名或密码错误"},
      {"unknown service",
       [](KELHTTPEngine& e, CallOutcome& o) {
         e.requestWithDestinationTarget("40016", "qzdeck.appservice.nosuch", nlohmann::json::array({"u1001"}),
                                        Cooked([&o](const KELDataBody&) { o.set("ok"); }), o.failure());
       },
       "20004 服务不存在: qzdeck.appservice.nosuch"},
      {"unknown target",
       [](KELHTTPEngine& e, CallOutcome& o) {
         e.requestWithDestinationTarget("40099", "qzdeck.appservice.myexam.getmyexamlistnew",
                                        nlohmann::json::array({"u1001", ""}),
                                        Cooked([&o](const KELDataBody&) { o.set("ok"); }), o.failure());
       },
       "20003 服务组不存在: 40099"},
      {"body that is no list",
       [](KELHTTPEngine& e, CallOutcome& o) {
         // The body is a bare string instead of a list, which the gateway refuses as malformed.
         e.requestWithDestinationTarget("40016", "qzdeck.appservice.myexam.getmyexamlistnew", "u1001",
                                        Cooked([&o](const KELDataBody&) { o.set("ok"); }), o.failure());
       },
       "20002 请求报文格式错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutcome outcome;
    c.call(engine(), outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.text, c.outcome);
    // settle() waits for every queued request to end before the callbacks are counted, so a late
    // second callback would still be caught.
    settle();
    EXPECT_EQ(outcome.callbacks, 1);
  }
  // The exam client hands the gateway's refusal on unchanged.
  CallOutcome outcome;
  // This goes through the exam client, not the raw engine, to show that the refusal text passes
  // through unchanged.
  client().requestWithDestinationTarget("40016", "qzdeck.appservice.nosuch", nlohmann::json::array(),
                                        outcome.success<nlohmann::json>(), outcome.failure());
  ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
  EXPECT_EQ(outcome.text, "20004 服务不存在: qzdeck.appservice.nosuch");
}

TEST_F(FailureTest, BrokenTransfersOfAServiceCallAreTheNetworkError) {
  const std::string key = signIn();
  // Each fault rule matches on this path, which includes the current session key, so only the
  // service call is affected.
  const std::string path = "/external-gateway/" + key + "/40007/40016/qzdeck.appservice.myexam.getmyexamlistnew/";
  const struct {
    const char* name;
    nlohmann::json fault;
    // With a 0.2 s idle time-out and an 800 ms delay, the queue gives up before the sandbox
    // answers.
    double timeout;  // the queue's idle time-out for the call
  } cases[] = {
      // Twice: a request on a reused connection that dies unanswered is
      // retried once on a fresh one.
      {"dropped connection", {{"drop", true}, {"count", 2}}, 30},
      {"time-out", {{"delayMs", 800}}, 0.2},
      {"HTTP 500", {{"status", 500}, {"body", R"({"header":{"message_code":10000}})"}}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json fault = c.fault;
    fault["path"] = path;
    addFault(fault);
    // The time-out is set per case and put back to 30 at the end of the loop, so later cases and
    // tests use the usual value.
    platform().httpQueue->setDefaultTimeout(c.timeout);
    mark();
    CallOutcome outcome;
    client().getExamListAtPage(0, outcome.success<std::vector<QZExam>>(), outcome.failure());
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    // A drop, a time-out and an HTTP 500 all collapse into the same network error code and text.
    EXPECT_EQ(outcome.text, "-123456 " + std::string(kNetworkText));
    // The sandbox logs a delayed request once its delay is over: wait for it,
    // so that it does not land in a later test's log.
    EXPECT_TRUE(runUntil([&] { return !logged(path).empty(); }, 3.0));
    settle();
    EXPECT_EQ(outcome.callbacks, 1);
    // None of these is a refused key: nothing is renewed.
    EXPECT_TRUE(logged("/external-gateway/40007/").empty());
    // Clearing faults at the end of each case keeps a partly used rule, such as the two-drop
    // count, out of the next case.
    clearFaults();
    platform().httpQueue->setDefaultTimeout(30);
  }
}

// The test fetches the package directly once, so it can compare its exact bytes with what the
// download writes.
TEST_F(FailureTest, DownloadAppendsAndACutShortDownloadIsAnError) {
  httplib::Client direct(sandbox().host(), sandbox().port());
  const auto package = direct.Get("/papers/P2001.zip");
  ASSERT_TRUE(package && package->status == 200);
  ASSERT_GT(package->body.size(), 1000u);

  const std::filesystem::path file = platform().paths->documentsDir() / "P2001.zip";
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file, std::ios::binary) << "EARLIER-BYTES"; }
  CallOutcome outcome;
  const auto op = client().downloadFileFromUrl(base() + "/papers/P2001.zip", file.string(), nullptr,
                                               outcome.success<nlohmann::json>(), outcome.failure());
  ASSERT_NE(op, nullptr);
  ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
  EXPECT_EQ(outcome.text, "ok");
  EXPECT_TRUE(op->isFinished());
  // The file must hold the earlier bytes followed by the whole package, in that order.
  EXPECT_EQ(support::readFile(file), "EARLIER-BYTES" + package->body);

  // An error page is never added to the file.
  CallOutcome missing;
  // A 404 reply must reach the failure callback and leave the file's contents as they were.
  client().downloadFileFromUrl(base() + "/papers/P9999.zip", file.string(), nullptr, missing.success<nlohmann::json>(),
                               missing.failure());
  ASSERT_TRUE(runUntil([&] { return missing.done(); }));
  ASSERT_TRUE(missing.text);
  EXPECT_TRUE(missing.text->starts_with("404 ")) << *missing.text;
  EXPECT_EQ(support::readFile(file), "EARLIER-BYTES" + package->body);

  // The body is over 1000 bytes (checked above), so cutting it after 300 ends the transfer well
  // short of complete.
  addFault({{"path", "/papers/P2001.zip"}, {"cutAfterBytes", 300}});
  // Marking here limits the log check below to this one download.
  mark();
  const std::filesystem::path cutFile = platform().paths->documentsDir() / "cut.zip";
  CallOutcome cut;
  std::vector<double> progress;
  client().downloadFileFromUrl(
      base() + "/papers/P2001.zip", cutFile.string(), [&](double p) { progress.push_back(p); },
      cut.success<nlohmann::json>(), cut.failure());
  ASSERT_TRUE(runUntil([&] { return cut.done(); }));
  ASSERT_TRUE(cut.text);
  EXPECT_TRUE(cut.text->starts_with("-1005 ")) << *cut.text;
  settle();
  EXPECT_EQ(cut.callbacks, 1);
  // Progress never reaches 1.0 for a cut-short transfer.
  for (double p : progress) EXPECT_LT(p, 1.0);
  // Exactly one request is logged, so the cut download was not retried.
  EXPECT_EQ(logged("/papers/P2001.zip").size(), 1u);
}

}  // namespace
}  // namespace quizdeck
