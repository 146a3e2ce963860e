// The exam service client against a loopback gateway: the exact body of
// every service, the reply conversions, and the plain requests.

#include <filesystem>
#include <fstream>

#include "../gateway/EngineTestGateway.h"
#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "gateway/Encryption.h"
#include "gateway/KELUserDefault.h"
#include "support/Base64.h"
#include "support/FileUtil.h"

namespace quizdeck {
namespace {

using testing::EngineTestGateway;
using Reply = EngineTestGateway::Reply;

// Each test points every ServerConfig base at the loopback gateway and fixes the user id, session
// key and UDID. By default every request gets a success payload with code "10000" and an empty
// data array inside a gateway envelope with code 10000.
class QZHTTPEngineTest : public testing::NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    ServerConfig::use(ServerConfig::allAt(gateway_.base()));
    KELUserDefault::sharedUserDefault().setUserId("u1");
    KELUserDefault::sharedUserDefault().setSessionKey("KEY");
    QZUserManager::sharedInstence().setUDID("UDID-1");
    payload(nlohmann::json{{"code", "10000"}, {"data", nlohmann::json::array()}});
  }
  QZHTTPEngine& client() { return QZHTTPEngine::sharedInstence(); }
  void payload(nlohmann::json value) {
    // The responder ignores the request, so every later call, whatever its path, gets this payload
    // until it is replaced.
    gateway_.respond([value](const testing::RecordedRequest&) {
      return Reply{200, EngineTestGateway::envelope(10000, value)};
    });
  }
  // The body of the last call of `service`.
  nlohmann::json lastBody(const std::string& service) {
    // Calls are matched on the service name as a path segment; with none, JSON null is returned so
    // the comparison fails instead of throwing.
    const auto calls = gateway_.requestsMatching("/" + service + "/");
    if (calls.empty()) return nullptr;
    // The path carries the session key set in SetUp.
    EXPECT_TRUE(calls.back().path.starts_with("/external-gateway/KEY/40007/40016/" + service + "/snapshot/"));
    return nlohmann::json::parse(calls.back().body);
  }
  template <class Start>
  void runCall(Start start) {
    bool done = false;
    // `done` is a local captured by reference, so the loop is pumped until the client's callback
    // has set it before this returns.
    start([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }
};

QZQuestion question(const std::string& id, const std::string& answerText) {
  // The answer field is itself a JSON string mapping "0" to the base64 text, matching what the
  // client expects to send back.
  return QZQuestion::fromJson({{"testid", id},
                               {"type", "radio"},
                               {"score", "2"},
                               {"answer", nlohmann::json{{"0", support::base64Encode(answerText)}}.dump()}});
}

TEST_F(QZHTTPEngineTest, EveryServiceSendsItsPositionalBody) {
  QZUserManager::sharedInstence().setUserId("u1");
  auto fail = [](const KELRequestError&) {};
  runCall([&](auto done) { client().getUserInfoWithUserId("u7", [=](const QZUser&) { done(); }, fail); });
  runCall([&](auto done) { client().getExamListAtPage(5, [=](const auto&) { done(); }, fail); });
  runCall([&](auto done) { client().getResultListAtPage(0, [=](const auto&) { done(); }, fail); });
  runCall([&](auto done) { client().takeExam("e1", std::nullopt, [=](const auto&) { done(); }, fail); });
  runCall([&](auto done) { client().signupWithExamId("e2", [=](const auto&) { done(); }, fail); });
  runCall([&](auto done) { client().getExamPlatformWithExam("e3", 2, [=](const auto&) { done(); }, fail); });
  const struct {
    const char* service;
    nlohmann::json body;
  } cases[] = {
      {"qzdeck.appservice.individualcenter.getuserinfo", {"u7"}},
      {"qzdeck.appservice.myexam.getmyexamlistnew", {"u1", "UDID-1"}},
      {"qzdeck.appservice.myresult.queryscorenew", {"u1", "10", 1}},
      {"qzdeck.appservice.registerexam.startexam", {"u1", "UDID-1", "e1", "", "100", "1", "192.168.1.20"}},
      {"exam.app.service.signupexam", {"e2", "u1"}},
      {"qzdeck.appservice.myexam.getexamplatform", {"u1", "e3", "2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lastBody(c.service), c.body) << c.service;

  runCall([&](auto done) { client().getResultListAtPage(2, [=](const auto&) { done(); }, fail); });
  // Page 2 is sent as 3, so the page field is always the requested page plus one.
  EXPECT_EQ(lastBody("qzdeck.appservice.myresult.queryscorenew")[2], 3);
  // Without a signed-in user every body carries "" in the user position.
  QZUserManager::sharedInstence().setUserId(std::nullopt);
  runCall([&](auto done) { client().getExamListAtPage(0, [=](const auto&) { done(); }, fail); });
  EXPECT_EQ(lastBody("qzdeck.appservice.myexam.getmyexamlistnew"), (nlohmann::json{"", "UDID-1"}));
}

TEST_F(QZHTTPEngineTest, SubmitSendsTheAnswerListAndItsDigest) {
  QZUserManager::sharedInstence().setUserId("u1");
  const std::string service = "qzdeck.appservie.answerhandler.upanswer";
  const std::vector<QZQuestion> questions = {question("q1", "A"), question("q2", "B")};
  std::string result;
  runCall([&](auto done) {
    client().submitExam("e1", "p1", questions, std::string("4"), [&, done](const std::string& s) {
      result = s;
      done();
    }, nullptr);
  });
  EXPECT_EQ(result, "success");
  const nlohmann::json body = lastBody(service);
  ASSERT_EQ(body.size(), 7u);
  // The fourth argument is passed through as given.
  EXPECT_EQ(body[4], "4");
  EXPECT_EQ(body[5], (nlohmann::json{questions[0].dictionary(), questions[1].dictionary()}));
  const std::string answers = body[5][0]["answer"].get<std::string>() + body[5][1]["answer"].get<std::string>();
  // The digest is keyed over the two answer strings joined in list order.
  EXPECT_EQ(body[6], Encryption::md5EncryptWithString(answers, "tkpa5820"));

  runCall([&](auto done) { client().submitExam("e1", "p1", {}, std::nullopt, [=](const auto&) { done(); }, nullptr); });
  // With no questions and no fourth argument, the slot becomes "" and the digest covers the key
  // alone, since the joined answers are empty.
  EXPECT_EQ(lastBody(service), (nlohmann::json{"u1", "UDID-1", "e1", "p1", "", nlohmann::json::array(),
                                               *Encryption::md5String(std::string("tkpa5820"))}));
}

TEST_F(QZHTTPEngineTest, StartAndSubmitFailWithThePayloadCode) {
  std::optional<KELRequestError> error;
  // A payload code other than "10000" fails the call with that code as a number and the message.
  payload({{"code", "10001"}, {"message", "考试未开始"}});
  runCall([&](auto done) {
    client().takeExam("e1", "p1", nullptr, [&, done](const KELRequestError& e) {
      error = e;
      done();
    });
  });
  EXPECT_EQ(*error, (KELRequestError{10001, "考试未开始"}));
  // When data is a string it is used as the message instead of "message".
  payload({{"code", "-1"}, {"data", "答案不完整"}, {"message", "ignored"}});
  runCall([&](auto done) {
    client().submitExam("e1", "p1", {}, std::string("0"), nullptr, [&, done](const KELRequestError& e) {
      error = e;
      done();
    });
  });
  EXPECT_EQ(*error, (KELRequestError{-1, "答案不完整"}));
  // A gateway failure reaches the caller unchanged.
  gateway_.respond([](const testing::RecordedRequest&) {
    return Reply{200, EngineTestGateway::envelope(10004, nullptr, "已提交")};
  });
  runCall([&](auto done) {
    client().submitExam("e1", "p1", {}, std::string("0"), nullptr, [&, done](const KELRequestError& e) {
      error = e;
      done();
    });
  });
  EXPECT_EQ(*error, (KELRequestError{10004, "已提交"}));
}

TEST_F(QZHTTPEngineTest, ListsAreBuiltInReplyOrderWithTheNotice) {
  // The reply-level "content" is copied onto every exam as its notice; the second exam is checked
  // to show it is not only the first.
  payload({{"content", "请按时参加"}, {"data", {{{"examid", "e1"}}, {{"examid", "e2"}}}}});
  std::vector<QZExam> exams;
  runCall([&](auto done) {
    client().getExamListAtPage(0, [&, done](const std::vector<QZExam>& list) {
      exams = list;
      done();
    }, nullptr);
  });
  ASSERT_EQ(exams.size(), 2u);
  EXPECT_EQ(exams[1].notice, "请按时参加");
  // Result lists are read from data.items rather than from data itself.
  payload({{"data", {{"items", {{{"examid", "r1"}}}}}}});
  std::vector<QZResult> results;
  runCall([&](auto done) {
    client().getResultListAtPage(0, [&, done](const std::vector<QZResult>& list) {
      results = list;
      done();
    }, nullptr);
  });
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(QZHTTPEngineTest, MaintenanceDownloadAndAddresses) {
  gateway_.respond([](const testing::RecordedRequest& r) {
    if (r.path == "/maintain_notice.json") return Reply{200, R"({"40007":true,"50001":false})"};
    return Reply{200, "more", "application/zip"};
  });
  const struct {
    std::optional<std::string> target;
    std::optional<nlohmann::json> value;
  } cases[] = {{std::nullopt, true}, {"50001", false}, {"60000", std::nullopt}};
  for (const auto& c : cases) {
    // The nested optional separates "callback never ran" from "ran with no value".
    std::optional<std::optional<nlohmann::json>> got;
    runCall([&](auto done) {
      client().requestServerMaintenanceStatusWithDestinationTarget(
          c.target, [&, done](const std::optional<nlohmann::json>& v) {
            got = v;
            done();
          },
          nullptr);
    });
    EXPECT_EQ(*got, c.value);
  }

  const auto file = platform().paths->documentsDir() / "p.zip";
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "some"; }
  std::shared_ptr<platform::HttpOperation> op;
  runCall([&](auto done) {
    op = client().downloadFileFromUrl(gateway_.base() + "/p.zip", file.string(), nullptr,
                                      [=](const nlohmann::json&) { done(); }, nullptr);
  });
  EXPECT_TRUE(op->isFinished());
  EXPECT_EQ(support::readFile(file), "somemore");

  EXPECT_EQ(QZHTTPEngine::photoUrlWithPhoto("photos/u1.jpg"), gateway_.base() + "/photos/u1.jpg");
  platform().device->address = "";
  // An empty device address makes the client return the literal "error".
  EXPECT_EQ(QZHTTPEngine::getIPAddress(), "error");
}

TEST_F(QZHTTPEngineTest, AutoUpdateAsksTheConfiguredServer) {
  client().autoUpdate();
  // autoUpdate takes no callback, so the test waits for the request to reach the gateway and lets
  // the client settle before reading the path.
  ASSERT_TRUE(gateway_.waitForRequests(1));
  settle();
  EXPECT_EQ(gateway_.requests().back().path, "/Check/40007/iphone");
}

}  // namespace
}  // namespace quizdeck
