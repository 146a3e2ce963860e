// Every exam service called through the client against the sandbox: the
// exact bodies, addresses and headers the sandbox received, and what its
// replies turned into.

#include "SandboxEngineTest.h"
#include "core/QZUserManager.h"
#include "gateway/CryptoPrimitives.h"
#include "support/Base64.h"

namespace quizdeck {
namespace {

using testing::CallOutcome;
using testing::LoggedRequest;

class ServiceCallTest : public testing::SandboxEngineTest {
 protected:
  // The one call of `service` logged since the mark, checked for the
  // gateway's address shape, signature and content type.
  LoggedRequest serviceCall(const std::string& key, const std::string& service) {
    // The prefix fixes the session key, the application segment 40007, the target 40016 and the
    // service name. A call that carried another key, or went to another service, is not counted,
    // so a size of 1 means exactly this call went out since mark().
    const auto calls = logged("/external-gateway/" + key + "/40007/40016/" + service + "/");
    EXPECT_EQ(calls.size(), 1u) << service;
    // On a wrong count this returns an empty request instead of reading front() of an empty
    // vector; the caller's body comparison then fails visibly.
    if (calls.empty()) return {};
    const LoggedRequest& call = calls.front();
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.query, "");
    // The signature segment after "/snapshot/" must be the MD5 hex of the logged body, "#", the
    // key, "#" and the app key string. Because it is computed from the bytes the sandbox actually
    // received, the body and the signature have to agree.
    EXPECT_EQ(call.path, "/external-gateway/" + key + "/40007/40016/" + service + "/snapshot/" +
                             crypto::md5Hex(call.body + "#" + key + "#tkpa5820"));
    EXPECT_EQ(call.header("Content-Type"), "application/json; charset=utf-8");
    return call;
  }
};

// One answered question of a paper, as the answer page stores it: option or
// blank id → Base64 of the letter or text.
QZQuestion answered(const std::string& testid, const std::string& type, const std::string& score,
                    const std::vector<std::pair<std::string, std::string>>& values) {
  // Starting from an empty object means a question with no values stores "{}" rather than null.
  // The answer field holds the dumped JSON text, not a nested object.
  nlohmann::json answer = nlohmann::json::object();
  // Each letter or text is Base64-encoded as the answer page stores it, so the client has to
  // decode the values before it builds the upload form.
  for (const auto& [id, text] : values) answer[id] = support::base64Encode(text);
  return QZQuestion::fromJson({{"testid", testid}, {"type", type}, {"score", score}, {"answer", answer.dump()}});
}

// Turns a list into its size as text, for use as a success detail: ten exams make the outcome "ok
// 10".
template <class T>
std::string count(const std::vector<T>& list) {
  return std::to_string(list.size());
}

// A string "data" is returned as it is, and anything else is dumped. A missing "data" falls back
// to a null json and reads "null".
std::string dataOf(const nlohmann::json& payload) {
  const auto data = payload.value("data", nlohmann::json());
  return data.is_string() ? data.get<std::string>() : data.dump();
}

// Each case sets who the client's session holds, makes one call, and then checks three things: the
// outcome text, the single logged request with its body, and that the callback ran once with
// nothing else sent. The key from signIn stays valid for the whole loop, because only the
// session's user id changes between cases.
TEST_F(ServiceCallTest, EveryServiceSendsItsPositionalBody) {
  const std::string key = signIn();
  const std::string device = kDeviceId;
  // md5("tkpa5820"): the digest of a submission without questions.
  const std::string emptyDigest = "3157c6f5b6f30330775d5cbc7c47ef32";
  // signedIn decides what the client's session holds before the call; body is the exact positional
  // array the sandbox must receive.
  struct Case {
    const char* name;
    bool signedIn;  // the client's session holds the user id
    std::function<void(QZHTTPEngine&, CallOutcome&)> call;
    std::string service;
    nlohmann::json body;
    std::string outcome;
  };
  // The services run in this order, each against the same sandbox state, so a case that changes
  // state (start exam, sign up) can affect the cases after it.
  const Case cases[] = {
      {"user info",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // The detail lambda adds the user's real name, or "" when there is none, to the success
         // text, giving "ok 张明".
         c.getUserInfoWithUserId(std::string(kDemoUser),
                                 o.success<QZUser>([](const QZUser& u) { return u.realName.value_or(""); }),
                                 o.failure());
       },
       "qzdeck.appservice.individualcenter.getuserinfo",
       {"u1001"},
       "ok 张明"},
      {"user info without id",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) { c.getUserInfoWithUserId(std::nullopt, o.success<QZUser>(), o.failure()); },
       "qzdeck.appservice.individualcenter.getuserinfo",
       {""},
       "10001 用户不存在"},
      {"exam list",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Page 3 is asked for, yet the expected body holds only the user id and the device: the
         // exam list request carries no page.
         c.getExamListAtPage(3, o.success<std::vector<QZExam>>(count<QZExam>), o.failure());
       },
       "qzdeck.appservice.myexam.getmyexamlistnew",
       {"u1001", device},
       "ok 10"},
      {"exam list signed out",
       false,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Signed out, the user id slot is sent as an empty string rather than left out, and the
         // sandbox answers with an empty list.
         c.getExamListAtPage(0, o.success<std::vector<QZExam>>(count<QZExam>), o.failure());
       },
       "qzdeck.appservice.myexam.getmyexamlistnew",
       {"", device},
       "ok 0"},
      {"results page 0",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // The zero-based page index goes out one higher and as a JSON number, so page 0 is sent
         // as 1. The page size "10" is sent as text.
         c.getResultListAtPage(0, o.success<std::vector<QZResult>>(count<QZResult>), o.failure());
       },
       "qzdeck.appservice.myresult.queryscorenew",
       {"u1001", "10", 1},
       "ok 10"},
      {"results page 2",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // 24 results: the third page holds the last four.
         c.getResultListAtPage(2, o.success<std::vector<QZResult>>(count<QZResult>), o.failure());
       },
       "qzdeck.appservice.myresult.queryscorenew",
       {"u1001", "10", 3},
       "ok 4"},
      {"results signed out",
       false,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Page index 1 becomes 2. Signed out, the user id is again the empty string and no
         // results come back.
         c.getResultListAtPage(1, o.success<std::vector<QZResult>>(count<QZResult>), o.failure());
       },
       "qzdeck.appservice.myresult.queryscorenew",
       {"", "10", 2},
       "ok 0"},
      {"start exam",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // The last three body entries are the same here and in the case without ids, so they are
         // not taken from the arguments.
         c.takeExam(std::string("E1001"), std::string("P2001"), o.success<std::string>(), o.failure());
       },
       "qzdeck.appservice.registerexam.startexam",
       {"u1001", device, "E1001", "P2001", "100", "1", "192.168.1.20"},
       "ok"},
      {"start exam without ids",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Missing exam and paper ids become empty strings. The sandbox refuses with 10001, and
         // the failure callback's code and message form the outcome text.
         c.takeExam(std::nullopt, std::nullopt, o.success<std::string>(), o.failure());
       },
       "qzdeck.appservice.registerexam.startexam",
       {"u1001", device, "", "", "100", "1", "192.168.1.20"},
       "10001 考试不存在或未分配给您"},
      {"submit without questions",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // With no questions, the forms slot is an empty array, the missing objective score
         // becomes "", and the last slot holds the digest of the app key string alone.
         c.submitExam(std::string("E1002"), std::string("P2002"), {}, std::nullopt, o.success<std::string>(),
                      o.failure());
       },
       "qzdeck.appservie.answerhandler.upanswer",
       {"u1001", device, "E1002", "P2002", "", nlohmann::json::array(), emptyDigest},
       "ok"},
      {"sign up",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Sign-up puts the exam id first and the user id second, the reverse of the other
         // services.
         c.signupWithExamId(std::string("E1011"), o.success<nlohmann::json>(dataOf), o.failure());
       },
       "exam.app.service.signupexam",
       {"E1011", "u1001"},
       "ok 1"},
      {"sign up without exam",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Even with "-1" as its data, this reply reaches the success callback: the client passes
         // the sign-up payload on as it is.
         c.signupWithExamId(std::nullopt, o.success<nlohmann::json>(dataOf), o.failure());
       },
       "exam.app.service.signupexam",
       {"", "u1001"},
       "ok -1"},
      {"exam platform",
       true,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // The integer argument 0 is sent as the text "0" after the exam id.
         c.getExamPlatformWithExam(std::string("E1009"), 0, o.success<nlohmann::json>(dataOf), o.failure());
       },
       "qzdeck.appservice.myexam.getexamplatform",
       {"u1001", "E1009", "0"},
       "ok 1"},
      {"exam platform signed out",
       false,
       [](QZHTTPEngine& c, CallOutcome& o) {
         // Signed out and without an exam, both id slots are empty strings, while the integer 1 is
         // still sent as "1".
         c.getExamPlatformWithExam(std::nullopt, 1, o.success<nlohmann::json>(dataOf), o.failure());
       },
       "qzdeck.appservice.myexam.getexamplatform",
       {"", "", "1"},
       "ok 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the client's session changes here; the gateway identity and the stored key from signIn
    // stay in place for every case.
    QZUserManager::sharedInstence().setUserId(c.signedIn ? std::optional<std::string>(kDemoUser) : std::nullopt);
    // A mark for each case keeps logged() and serviceCall from counting the requests of earlier
    // cases.
    mark();
    CallOutcome outcome;
    c.call(client(), outcome);
    // runUntil gives up after its default five seconds, so a call that never ends fails this case
    // instead of hanging the test.
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.text, c.outcome);
    const LoggedRequest call = serviceCall(key, c.service);
    // The exact bytes: compact JSON, texts as texts, the page as a number.
    EXPECT_EQ(call.body, c.body.dump());
    // settle lets any late work finish, so a second callback would show up in the count below.
    settle();
    EXPECT_EQ(outcome.callbacks, 1);
    // A fresh key: nothing but the call went out.
    EXPECT_EQ(logged().size(), 1u);
  }
}

// This test starts E1001, submits four answered questions, reads the newest result, and then
// submits the same attempt again to see it refused.
TEST_F(ServiceCallTest, SubmissionCarriesTheAnswerFormsAndTheirDigest) {
  const std::string key = signIn();
  CallOutcome started;
  // The exam is started before the answers are uploaded, as the sandbox's own start-then-submit
  // test does.
  client().takeExam(std::string("E1001"), std::string("P2001"), started.success<std::string>(), started.failure());
  ASSERT_TRUE(runUntil([&] { return started.done(); }));
  ASSERT_EQ(started.text, "ok");

  // P2001: 2001001 radio B (2), 2001003 checkbox ABC (3), 2001005 text (5).
  // Options are put in natural order ("10" after "2"), blanks joined by ",".
  const std::vector<QZQuestion> questions = {
      answered("2001001", "radio", "2", {{"1", "B"}}),
      answered("2001003", "checkbox", "3", {{"10", "C"}, {"2", "B"}, {"1", "A"}}),
      answered("2001004", "checkbox", "3", {}),
      answered("2001005", "text", "5", {{"blank2", "注意"}, {"blank1", "安全第一"}}),
  };
  // Marking after the start keeps the startexam request out of what serviceCall looks at.
  mark();
  CallOutcome submitted;
  // The fourth argument, "5", lands in the fifth body slot, between the paper id and the answer
  // forms.
  client().submitExam(std::string("E1001"), std::string("P2001"), questions, std::string("5"),
                      submitted.success<std::string>(), submitted.failure());
  ASSERT_TRUE(runUntil([&] { return submitted.done(); }));
  // The sandbox checks the digest itself: a wrong one is code -1.
  EXPECT_EQ(submitted.text, "ok");

  // Parsing the body makes this a structural comparison; the exact bytes of the upload are covered
  // by the table test above.
  const nlohmann::json body = nlohmann::json::parse(serviceCall(key, "qzdeck.appservie.answerhandler.upanswer").body);
  // The forms keep the order of the questions and drop their type. Option ids sort as "1", "2",
  // "10", which gives "ABC". A checkbox with no values gives "". The blanks sort as blank1 then
  // blank2 and are joined with ",".
  const nlohmann::json forms = nlohmann::json::array({
      {{"testid", "2001001"}, {"score", "2"}, {"answer", "B"}},
      {{"testid", "2001003"}, {"score", "3"}, {"answer", "ABC"}},
      {{"testid", "2001004"}, {"score", "3"}, {"answer", ""}},
      {{"testid", "2001005"}, {"score", "5"}, {"answer", "安全第一,注意"}},
  });
  // The digest is the MD5 of every form's answer joined with nothing between them, in form order,
  // followed by the app key string: "B" + "ABC" + "" + "安全第一,注意" + the key.
  EXPECT_EQ(body, (nlohmann::json{"u1001", kDeviceId, "E1001", "P2001", "5", forms,
                                  crypto::md5Hex("BABC安全第一,注意tkpa5820")}));

  // The sandbox marked the objective answers: B and ABC are right.
  CallOutcome results;
  // If the list comes back empty, newest stays nullopt and the check against "5.0" fails.
  std::optional<std::string> newest;
  client().getResultListAtPage(
      0,
      [&](const std::vector<QZResult>& list) {
        // The first item is the newest result, so it is the submission just made.
        if (!list.empty()) newest = list.front().objscore;
        results.set("ok");
      },
      results.failure());
  ASSERT_TRUE(runUntil([&] { return results.done(); }));
  // The 2 points of 2001001 plus the 3 of 2001003 make 5. The empty 2001004 scores nothing, and
  // the text answer is not part of the objective score.
  EXPECT_EQ(newest, "5.0");

  // The same attempt again is refused with the payload's text.
  CallOutcome again;
  client().submitExam(std::string("E1001"), std::string("P2001"), questions, std::string("5"),
                      again.success<std::string>(), again.failure());
  ASSERT_TRUE(runUntil([&] { return again.done(); }));
  // The refusal's code, 10004, and the payload's text become the failure outcome.
  EXPECT_EQ(again.text, "10004 答卷已提交");
}

}  // namespace
}  // namespace quizdeck
