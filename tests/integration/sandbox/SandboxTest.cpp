// The sandbox as the client meets it: a separate process on a free port,
// spoken to with a plain HTTP client (not the client's engine).

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>
#include <nlohmann/json.hpp>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "SandboxCrypto.h"
#include "testing/SandboxProcess.h"

namespace {

using nlohmann::json;
using quizdeck::sandbox::desEncryptHex;
using quizdeck::sandbox::md5Hex;
using quizdeck::testing::SandboxProcess;

// The same string is the DES key of the time tokens and the last part of every request signature
// and answer digest.
constexpr const char* kAppKey = "tkpa5820";

// Real wall-clock time in milliseconds since the epoch, since the sandbox judges a token's
// freshness by its own clock.
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A token is the decimal millisecond text, DES-encrypted with the app key string and written as
// hex.
std::string tokenAt(long long milliseconds) { return desEncryptHex(std::to_string(milliseconds), kAppKey); }

// Keeps both the raw text and the parsed envelope, so a failed check can print what the sandbox
// really answered.
struct Reply {
  int status = 0;  // 0: no HTTP reply at all
  // Parsed without exceptions, so a reply that is not JSON leaves a discarded value rather than
  // ending the test.
  json body;       // the parsed envelope when it is JSON
  std::string text;
};

// Every test gets its own sandbox process through the member below, so state, keys and fault rules
// never pass from one test to another.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.running()) << sandbox_.error(); }

  // A new client is made for each request. It carries the hook token header and waits at most five
  // seconds for a reply.
  httplib::Client client() const {
    httplib::Client http(sandbox_.host(), sandbox_.port());
  http.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox_.hookToken()}});
    http.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox_.hookToken()}});
    http.set_read_timeout(5, 0);
    return http;
  }

  // The user id and a fresh token go in the path; on success the reply body is the session key
  // itself.
  std::string sessionKey(const std::string& userId = "u1001") {
    auto result = client().Get("/external-gateway/40007/" + userId + "/" + tokenAt(nowMs()));
    EXPECT_TRUE(result);
    if (!result) return {};
    EXPECT_EQ(result->status, 200) << result->body;
    return result->body;
  }

  // A signed service call made the way the client makes it.
  Reply call(const std::string& key, const std::string& service, const json& payload,
             const std::string& target = "40016") {
    const std::string body = payload.dump();
    // The signature is taken over the exact bytes that are sent, so the compact dump must be both
    // the body and the signed text.
    return post(key, target, service, body, md5Hex(body + "#" + key + "#" + kAppKey));
  }

  // Takes the body and signature as given, so tests can send bytes or signatures that call() would
  // never produce.
  Reply post(const std::string& key, const std::string& target, const std::string& service,
             const std::string& body, const std::string& signature) {
    const std::string path =
        "/external-gateway/" + key + "/40007/" + target + "/" + service + "/snapshot/" + signature;
    auto result = client().Post(path, body, "application/json; charset=utf-8");
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    reply.body = json::parse(result->body, nullptr, false);
    return reply;
  }

  // A missing message_code reads as 0, which no test treats as success.
  static int messageCode(const Reply& reply) { return reply.body["header"].value("message_code", 0); }
  static const json& payload(const Reply& reply) { return reply.body["body"]["payload"]; }

  // The device id here is arbitrary; the list reply is expected to be a success and its payload is
  // returned.
  json examList(const std::string& key, const std::string& userId = "u1001") {
    const auto reply = call(key, "qzdeck.appservice.myexam.getmyexamlistnew", {userId, "DEVICE-1"});
    EXPECT_EQ(messageCode(reply), 10000) << reply.text;
    return payload(reply);
  }

  // This returns a null json when the exam is not in the user's list, so indexing the result then
  // yields null and the comparison fails.
  json examById(const std::string& key, const std::string& examId) {
    const json list = examList(key);
    for (const auto& exam : list["data"]) {
      if (exam["examid"] == examId) return exam;
    }
    return nullptr;
  }

  // The service and loginAction values are URL-encoded, and the trailing "&" lets a test append
  // more query parameters.
  std::string loginPath(const std::string& service) const {
    return "/cas/login?domain=vantor&service=" + httplib::detail::encode_query_param(service) +
           "&loginAction=" + httplib::detail::encode_query_param(sandbox_.baseUrl() + "/cas/login") + "&";
  }

  // The session page of application 40007 on this sandbox, the service that sign-on redirects back
  // to.
  std::string sessionPage() const { return sandbox_.baseUrl() + "/external-session/40007"; }

  // This is for the hook routes; it asserts HTTP 200 and prints the body when the sandbox refuses.
  void postJson(const std::string& path, const json& body) {
    auto result = client().Post(path, body.dump(), "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
  }

  SandboxProcess sandbox_;
};

TEST_F(SandboxTest, SignOnFormShowsFieldsAndEscapesTheQuery) {
  // The extra parameter is an encoded closing quote followed by a script tag, to see how the query
  // is echoed.
  auto form = client().Get(loginPath(sessionPage()) + "x=%22%3E%3Cscript%3Ealert(1)%3C/script%3E");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("id=\"uname\" name=\"username\""), std::string::npos);
  EXPECT_NE(form->body.find("id=\"pwd\" name=\"password\""), std::string::npos);
  EXPECT_NE(form->body.find("用户名"), std::string::npos);
  EXPECT_NE(form->body.find("width=device-width"), std::string::npos);
  // The query is echoed into the form's action, never as markup.
  EXPECT_EQ(form->body.find("<script>alert"), std::string::npos);
}

TEST_F(SandboxTest, SignOnChecksCredentialsAndSetsIdentityCookies) {
  struct Case {
    const char* body;
    bool accepted;
  };
  const Case cases[] = {
      {"username=demo&password=quizdeck", true},
      {"username=%64emo&password=quiz%64eck", true},   // form-encoded by a browser
      {"username=lisi&password=kaoshi2024", true},
      {"username=demo&password=wrong", false},
      {"username=demo&password=", false},
      {"username=nobody&password=quizdeck", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto result = client().Post(loginPath(sessionPage()), c.body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    if (!c.accepted) {
      EXPECT_EQ(result->status, 200);
      EXPECT_FALSE(result->has_header("Set-Cookie"));
      // An empty password is refused with either message, since no case pins which one appears.
      EXPECT_TRUE(result->body.find("用户名或密码错误") != std::string::npos ||
                  result->body.find("请输入用户名和密码") != std::string::npos);
      continue;
    }
    // On success the sandbox redirects to the service address given in the query.
    EXPECT_EQ(result->status, 302);
    EXPECT_EQ(result->get_header_value("Location"), sessionPage());
    std::set<std::string> names;
    std::string key;
    for (size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
      const std::string cookie = result->get_header_value("Set-Cookie", i);
      EXPECT_NE(cookie.find("Path=/"), std::string::npos);
      names.insert(cookie.substr(0, cookie.find('=')));
      // "session_key=" is 12 characters long, so the value runs from there to the first ';'.
      if (cookie.rfind("session_key=", 0) == 0) key = cookie.substr(12, cookie.find(';') - 12);
    }
    EXPECT_EQ(names, (std::set<std::string>{"remoteuserid", "remoteuser", "session_key"}));
    // The key from the cookie is a working gateway session key.
    const std::string userId = std::string(c.body).find("lisi") != std::string::npos ? "u1002" : "u1001";
    EXPECT_FALSE(examList(key, userId)["data"].empty());
  }
}

TEST_F(SandboxTest, SignOnKeepsTheTypedNameAndRefusesForeignServices) {
  auto wrong = client().Post(loginPath(sessionPage()), "username=de%22mo&password=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(wrong);
  // The typed name is echoed back with its quote escaped as &quot;, so it stays inside the value
  // attribute.
  EXPECT_NE(wrong->body.find("value=\"de&quot;mo\""), std::string::npos);

  auto foreign = client().Post(loginPath("http://evil.example/steal"), "username=demo&password=quizdeck",
                               "application/x-www-form-urlencoded");
  ASSERT_TRUE(foreign);
  // A service address outside this sandbox gets 400 and no redirect.
  EXPECT_EQ(foreign->status, 400);
  EXPECT_FALSE(foreign->has_header("Location"));
}

// A token from 60 s ago passes, while 10 minutes either way gives 403. Text that is not a time,
// the wrong DES key, or text that is not hex gives 400. An unknown user gets 403 and an unknown
// application id gets 404.
TEST_F(SandboxTest, SessionKeyNeedsAFreshTokenOfAKnownUser) {
  struct Case {
    const char* name;
    std::string path;
    int status;
  };
  const Case cases[] = {
      {"fresh", "/external-gateway/40007/u1001/" + tokenAt(nowMs()), 200},
      {"slightly behind", "/external-gateway/40007/u1001/" + tokenAt(nowMs() - 60000), 200},
      {"stale", "/external-gateway/40007/u1001/" + tokenAt(nowMs() - 10 * 60000), 403},
      {"from the future", "/external-gateway/40007/u1001/" + tokenAt(nowMs() + 10 * 60000), 403},
      {"not a time", "/external-gateway/40007/u1001/" + desEncryptHex("hello", kAppKey), 400},
      {"other key", "/external-gateway/40007/u1001/" + desEncryptHex(std::to_string(nowMs()), "otherkey"), 400},
      {"not hex", "/external-gateway/40007/u1001/zz", 400},
      {"unknown user", "/external-gateway/40007/u9999/" + tokenAt(nowMs()), 403},
      {"unknown application", "/external-gateway/40008/u1001/" + tokenAt(nowMs()), 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = client().Get(c.path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    if (c.status == 200) {
      EXPECT_EQ(result->body.size(), 32u);
      // The key comes back as plain text, and the Content-Type may carry a charset after
      // "text/plain".
      EXPECT_EQ(result->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
    }
  }
  // After all the refusals, a fresh request still gets a key.
  EXPECT_EQ(sessionKey().size(), 32u);  // still serving
}

TEST_F(SandboxTest, SignedCallReturnsTheEnvelopeAndTheExamList) {
  const std::string key = sessionKey();
  const auto reply = call(key, "qzdeck.appservice.myexam.getmyexamlistnew", {"u1001", "DEVICE-1"});
  ASSERT_EQ(reply.status, 200);
  const json& header = reply.body["header"];
  EXPECT_EQ(header["message_code"], 10000);
  EXPECT_EQ(header["description"], "");
  EXPECT_EQ(header["destination"]["service"], "qzdeck.appservice.myexam.getmyexamlistnew");
  EXPECT_EQ(header["destination"]["target"], 40016);
  // Only the presence of these envelope fields is checked, since their values change from reply to
  // reply.
  for (const char* field : {"messageId", "op_code", "timestamp"}) EXPECT_TRUE(header.contains(field)) << field;
  for (const char* field : {"source", "version", "mode", "sync"}) EXPECT_TRUE(header["destination"].contains(field));

  const json& list = payload(reply);
  EXPECT_FALSE(list["content"].get<std::string>().empty());
  std::set<int> statuses;
  std::set<int> kinds;
  for (const auto& exam : list["data"]) {
    statuses.insert(exam["status"].get<int>());
    kinds.insert(exam["examlib"].get<int>());
    // Each exam's package address is built from the sandbox's own base address and the exam's
    // paper id.
    EXPECT_EQ(exam["url"], sandbox_.baseUrl() + "/papers/" + exam["paperid"].get<std::string>() + ".zip");
    EXPECT_GT(exam["total"].get<int>(), 0);
    EXPECT_TRUE(exam["effecttime"].is_string());
    // starttime and endtime are numbers, while effecttime is text.
    EXPECT_LT(exam["starttime"].get<long long>(), exam["endtime"].get<long long>());
  }
  // The seeded list covers every status from 0 to 7 and both exam kinds.
  EXPECT_EQ(statuses, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(kinds, (std::set<int>{0, 1}));
  // E1003 starts out held by another device; StartExamRefusals relies on this.
  EXPECT_EQ(examById(key, "E1003")["deviceid"], "OTHER-DEVICE-7F3A");
}

// A bad signature or body still gets HTTP 200, with a non-success code and a description; only an
// unknown session key gets 403.
TEST_F(SandboxTest, GatewayRefusesBadCallsAndKeepsServing) {
  const std::string key = sessionKey();
  const std::string good = R"(["u1001","DEVICE-1"])";
  const std::string service = "qzdeck.appservice.myexam.getmyexamlistnew";
  struct Case {
    const char* name;
    std::string key;
    std::string body;
    std::string signature;
    int status;
  };
  const Case cases[] = {
      {"wrong signature", key, good, md5Hex(good + "#" + key + "#wrongkey"), 200},
      {"signature over other bytes", key, good, md5Hex(R"(["u1001", "DEVICE-1"])" "#" + key + "#" + kAppKey), 200},
      {"upper-case signature", key, good, [&] {
         // An upper-case signature is refused, so signatures are compared as lower-case hex,
         // exactly as md5Hex writes them.
         std::string s = md5Hex(good + "#" + key + "#" + kAppKey);
         for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return s;
       }(), 200},
      {"malformed body", key, "[\"u1001\",", md5Hex("[\"u1001\",#" + key + "#" + kAppKey), 200},
      {"bare string body", key, "\"u1001\"", md5Hex("\"u1001\"#" + key + "#" + kAppKey), 200},
      {"unknown session key", "0123456789abcdef0123456789abcdef", good,
       md5Hex(good + "#0123456789abcdef0123456789abcdef#" + kAppKey), 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = post(c.key, "40016", service, c.body, c.signature);
    ASSERT_EQ(reply.status, c.status) << reply.text;
    if (c.status == 200) {
      EXPECT_NE(messageCode(reply), 10000);
      EXPECT_FALSE(reply.body["header"]["description"].get<std::string>().empty());
    }
    // The next good call still goes through.
    EXPECT_EQ(messageCode(call(key, service, {"u1001", "DEVICE-1"})), 10000);
  }
  // The service name and the target are both checked: an unknown service, or target 99, is refused
  // inside the envelope.
  EXPECT_NE(messageCode(call(key, "qzdeck.appservice.nosuchservice", json::array())), 10000);
  EXPECT_NE(messageCode(call(key, service, json::array(), "99")), 10000);
}

TEST_F(SandboxTest, ExpiredSessionKeyIsRefused) {
  const std::string key = sessionKey();
  postJson("/__sandbox/config", {{"sessionKeyLifetimeSeconds", 0}});
  // Keys older than the lifetime are gone; keys issued from now on still
  // work for the instant they are used in.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // With a lifetime of 0 and a 5 ms pause, the key issued before the setting is already too old,
  // so the call gets 403.
  EXPECT_EQ(call(key, "qzdeck.appservice.individualcenter.getuserinfo", {"u1001"}).status, 403);
}

TEST_F(SandboxTest, StartSubmitAndDuplicateSubmission) {
  const std::string key = sessionKey();
  auto start = call(key, "qzdeck.appservice.registerexam.startexam",
                    {"u1001", "DEVICE-1", "E1001", "P2001", "100", "1", "192.168.1.20"});
  ASSERT_EQ(messageCode(start), 10000);
  EXPECT_EQ(payload(start)["code"], "10000");
  const json started = examById(key, "E1001");
  // Starting marks the exam with status 2 and records which device started it.
  EXPECT_EQ(started["status"], 2);
  EXPECT_EQ(started["deviceid"], "DEVICE-1");

  // Answers as uploaded: option letters run together, written answers as text.
  const json answers = {
      {{"testid", "2001001"}, {"score", "2"}, {"answer", "B"}},    // right: 2
      {{"testid", "2001002"}, {"score", "2"}, {"answer", "A"}},    // wrong
      {{"testid", "2001003"}, {"score", "3"}, {"answer", "ABC"}},  // right: 3
      {{"testid", "2001004"}, {"score", "3"}, {"answer", "BA"}},   // wrong order
      {{"testid", "2001005"}, {"score", "5"}, {"answer", "迅速撤离,低姿前进"}},
  };
  // The answers are joined with no separators, in list order; the digest adds the app key string
  // to the end.
  std::string joined;
  for (const auto& answer : answers) joined += answer["answer"].get<std::string>();
  const std::string digest = md5Hex(joined + kAppKey);
  const std::string upanswer = "qzdeck.appservie.answerhandler.upanswer";

  // A digest without the app key gets code "-1" and a non-empty message in data, and it counts as
  // no submission.
  auto badDigest = call(key, upanswer, {"u1001", "DEVICE-1", "E1001", "P2001", "5", answers, md5Hex(joined)});
  EXPECT_EQ(payload(badDigest)["code"], "-1");
  EXPECT_FALSE(payload(badDigest)["data"].get<std::string>().empty());

  auto accepted = call(key, upanswer, {"u1001", "DEVICE-1", "E1001", "P2001", "5", answers, digest});
  ASSERT_EQ(payload(accepted)["code"], "10000") << accepted.text;
  // Only 2001001 (2 points) and 2001003 (3 points) are right, which gives 5.0. "BA" does not match
  // for 2001004, and the written answer is not scored here.
  EXPECT_EQ(payload(accepted)["data"]["objscore"], 5.0);

  // Sending the same attempt again is refused with 10004, even with a correct digest.
  auto duplicate = call(key, upanswer, {"u1001", "DEVICE-1", "E1001", "P2001", "5", answers, digest});
  EXPECT_EQ(payload(duplicate)["code"], "10004");
  EXPECT_EQ(payload(duplicate)["data"], "答卷已提交");

  // After submission the exam moves from status 2 to status 6.
  EXPECT_EQ(examById(key, "E1001")["status"], 6);
  const auto results = payload(call(key, "qzdeck.appservice.myresult.queryscorenew", {"u1001", "10", 1}));
  // There are 24 seeded results (see ResultsComeInPages...), and this submission makes 25.
  EXPECT_EQ(results["data"]["total"], 25);
  const json& newest = results["data"]["items"][0];
  EXPECT_EQ(newest["examid"], "E1001");
  EXPECT_EQ(newest["objscore"], 5.0);
  // Result status 1 means the written answer still waits for marking, as the comment says.
  EXPECT_EQ(newest["status"], 1);  // the written answer still waits for marking
}

TEST_F(SandboxTest, SubmissionWithNoAnswersNeedsTheDigestOfTheKeyAlone) {
  const std::string key = sessionKey();
  // The start reply is not checked; the last slot can hold any text, here "error".
  call(key, "qzdeck.appservice.registerexam.startexam", {"u1001", "D", "E1010", "P2003", "100", "1", "error"});
  auto reply = call(key, "qzdeck.appservie.answerhandler.upanswer",
                    {"u1001", "D", "E1010", "P2003", "0", json::array(), md5Hex(kAppKey)});
  EXPECT_EQ(payload(reply)["code"], "10000") << reply.text;
  // A practice exam without a limit can be taken again.
  EXPECT_EQ(examById(key, "E1010")["status"], 1);
}

TEST_F(SandboxTest, StartExamRefusals) {
  const std::string key = sessionKey();
  const std::string startexam = "qzdeck.appservice.registerexam.startexam";
  // The setting makes a start of E1002 refused with 10003, whatever its paper.
  postJson("/__sandbox/config", {{"startExamReassigned", {"E1002"}}});
  struct Case {
    const char* examId;
    const char* paperId;
    const char* code;
  };
  const Case cases[] = {
      {"E1002", "P2002", "10003"},  // told to
      {"E1001", "P2999", "10003"},  // the device holds another paper
      {"E1004", "P2002", "10002"},  // not yet open
      {"E9999", "P2001", "10001"},  // unknown
      {"E1003", "P2001", "10000"},  // restart after a device change
  };
  // The cases run in order on one state. E1003 comes last, so the earlier refusals run before the
  // device change it causes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.examId);
    auto reply = call(key, startexam, {"u1001", "DEVICE-1", c.examId, c.paperId, "100", "1", "10.0.0.2"});
    EXPECT_EQ(payload(reply)["code"], c.code) << reply.text;
    if (std::string(c.code) != "10000") {
      EXPECT_FALSE(payload(reply)["message"].get<std::string>().empty());
    }
  }
  // After the restart, E1003 belongs to the device that started it.
  EXPECT_EQ(examById(key, "E1003")["deviceid"], "DEVICE-1");
}

TEST_F(SandboxTest, SignUpAnswersPendingForTheConfiguredAttemptsThenSucceeds) {
  const std::string key = sessionKey();
  postJson("/__sandbox/config", {{"signupPendingReplies", 2}});
  const std::string signup = "exam.app.service.signupexam";
  std::vector<std::string> data;
  // The data is read as a string, and it would throw if the sandbox answered with another type.
  for (int i = 0; i < 4; ++i) data.push_back(payload(call(key, signup, {"E1011", "u1001"}))["data"]);
  // With signupPendingReplies at 2, the first two calls get "1", the third signs up with "0", and
  // a further call for the same exam gets "2".
  EXPECT_EQ(data, (std::vector<std::string>{"1", "1", "0", "2"}));
  // Signing up does not change the exam's status in the list, which stays 0.
  EXPECT_EQ(examById(key, "E1011")["status"], 0);

  // An unknown exam gets code 10001 with "-1" as its data and a message; the client still treats
  // such a reply as success (see ServiceCallTest).
  const auto unknown = payload(call(key, signup, {"E4040", "u1001"}));
  EXPECT_EQ(unknown["code"], "10001");
  EXPECT_EQ(unknown["data"], "-1");
  EXPECT_FALSE(unknown["message"].get<std::string>().empty());
}

TEST_F(SandboxTest, ResultsComeInPagesOfTenNewestFirst) {
  const std::string key = sessionKey();
  struct Case {
    int page;
    size_t items;
  };
  // Starting at the largest value lets the first item pass, and because the value carries over
  // from page to page, the newest-first order is checked across page boundaries too.
  long long previous = LLONG_MAX;
  // 24 results at ten per page make 10, 10 and 4 items, and page 4 is empty. The pages count from
  // 1 here.
  for (const Case c : {Case{1, 10}, Case{2, 10}, Case{3, 4}, Case{4, 0}}) {
    SCOPED_TRACE(c.page);
    const auto data = payload(call(key, "qzdeck.appservice.myresult.queryscorenew", {"u1001", "10", c.page}))["data"];
    EXPECT_EQ(data["total"], 24);
    ASSERT_EQ(data["items"].size(), c.items);
    for (const auto& item : data["items"]) {
      for (const char* field : {"exam_name", "submit_time", "totalscore", "objscore", "status", "examid", "queslib",
                                "shieldResult"}) {
        EXPECT_TRUE(item.contains(field)) << field;
      }
      EXPECT_LE(item["submit_time"].get<long long>(), previous);
      previous = item["submit_time"];
    }
  }
}

TEST_F(SandboxTest, OtherServices) {
  const std::string key = sessionKey();
  const auto user = payload(call(key, "qzdeck.appservice.individualcenter.getuserinfo", {"u1001"}))["data"];
  EXPECT_EQ(user["loginname"], "demo");
  EXPECT_EQ(user["name"], "张明");
  // The photo field is a path relative to the sandbox root; a slash is put in front of it to fetch
  // it.
  auto photo = client().Get("/" + user["photo"].get<std::string>());
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->status, 200);
  EXPECT_EQ(photo->get_header_value("Content-Type"), "image/png");
  // An encoded "../" in a photo path finds nothing outside the photos.
  EXPECT_EQ(client().Get("/photos/..%2Fusers.json")->status, 404);

  const std::string platform = "qzdeck.appservice.myexam.getexamplatform";
  // The platform service answers "1" for E1009 and "0" for E1001.
  EXPECT_EQ(payload(call(key, platform, {"u1001", "E1009", "0"}))["data"], "1");
  EXPECT_EQ(payload(call(key, platform, {"u1001", "E1001", "0"}))["data"], "0");

  // The sign-on service takes callers without a session key.
  const std::string anonymous = "anonymous";
  const std::string dologin = "cas.certificate.dologin";
  // The sign-on service is reached with the session key segment "anonymous" and target 6. Its
  // third item is the MD5 of a fixed text, and a different text is refused.
  EXPECT_EQ(messageCode(call(anonymous, dologin, {"vantor", "demo", md5Hex("VANTOR#QUIZDECK")}, "6")), 10000);
  const auto refused = call(anonymous, dologin, {"vantor", "demo", md5Hex("VANTOR#WRONG")}, "6");
  EXPECT_NE(messageCode(refused), 10000);
}

TEST_F(SandboxTest, StaticFilesAndTheirSettings) {
  // The maintenance notice starts out false for application 40007.
  EXPECT_EQ(json::parse(client().Get("/maintain_notice.json")->body), json({{"40007", false}}));
  auto check = json::parse(client().Get("/Check/40007/ipad")->body);
  for (const char* field : {"active", "appID", "code", "description", "type", "url", "enforce"}) {
    EXPECT_TRUE(check.contains(field)) << field;
  }
  // One config call changes both the maintenance flag and the upgrade reply, which the next two
  // reads show.
  postJson("/__sandbox/config", {{"maintenance", true}, {"upgrade", {{"code", "101"}, {"enforce", 1}}}});
  EXPECT_EQ(json::parse(client().Get("/maintain_notice.json")->body)["40007"], true);
  check = json::parse(client().Get("/Check/40007/iphone")->body);
  EXPECT_EQ(check["code"], "101");
  EXPECT_EQ(check["enforce"], 1);
  // An unknown setting is refused with 400 and not ignored.
  EXPECT_EQ(client().Post("/__sandbox/config", R"({"nosuchsetting":1})", "application/json")->status, 400);

  // Packages are the same bytes on every download.
  auto first = client().Get("/papers/P2003.zip");
  auto second = client().Get("/papers/P2003.zip");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  // A package begins with the ZIP local file header and names the paper's JSON file inside.
  EXPECT_EQ(first->body.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(first->body, second->body);
  EXPECT_NE(first->body.find("P2003.json"), std::string::npos);
  EXPECT_EQ(client().Get("/papers/P9999.zip")->status, 404);
  // An encoded "../" in a package path gets 404 as well.
  EXPECT_EQ(client().Get("/papers/..%2F..%2Fusers.zip")->status, 404);
}

// Each rule matches by path prefix. A drop gives no reply at all, the status rule answers 503 for
// its count of 2, and the cut stops the body after 100 bytes.
TEST_F(SandboxTest, FaultsDropDelayFailAndCutAsAsked) {
  postJson("/__sandbox/faults", {{{"path", "/maintain_notice.json"}, {"drop", true}},
                                 {{"path", "/Check/"}, {"status", 503}, {"count", 2}},
                                 {{"path", "/papers/"}, {"cutAfterBytes", 100}}});
  auto dropped = client().Get("/maintain_notice.json");
  EXPECT_FALSE(dropped);

  EXPECT_EQ(client().Get("/Check/40007/iphone")->status, 503);
  EXPECT_EQ(client().Get("/Check/40007/iphone")->status, 503);
  EXPECT_EQ(client().Get("/Check/40007/iphone")->status, 200);

  // A cut reply announces the whole length and then closes the connection.
  std::string received;
  std::string announced;
  auto http = client();
  // The response handler keeps the announced Content-Length, and the content receiver collects the
  // bytes that arrive before the cut.
  auto cut = http.Get(
      "/papers/P2001.zip",
      [&](const httplib::Response& response) {
        announced = response.get_header_value("Content-Length");
        return true;
      },
      [&](const char* data, size_t length) {
        received.append(data, length);
        return true;
      });
  // The request reports failure because the connection closed before the announced length arrived.
  EXPECT_FALSE(cut);
  EXPECT_EQ(received.size(), 100u);
  EXPECT_GT(std::stoul(announced), 100u);

  // Each rule was used up; everything answers normally again.
  EXPECT_EQ(client().Get("/maintain_notice.json")->status, 200);
  // The cut rule was used up, so a normal download brings the full announced length.
  EXPECT_EQ(client().Get("/papers/P2001.zip")->body.size(), std::stoul(announced));
}

TEST_F(SandboxTest, StatusFaultOnAServiceCallSkipsTheServiceAndKeepsTheConnectionUsable) {
  const std::string key = sessionKey();
  postJson("/__sandbox/faults", {{"path", "/external-gateway/" + key}, {"method", "POST"}, {"status", 500}});
  // One keep-alive client is made and used for both calls, since client() would open a new
  // connection for each request.
  httplib::Client http(sandbox_.host(), sandbox_.port());
  http.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox_.hookToken()}});
  http.set_keep_alive(true);
  const std::string service = "qzdeck.appservice.registerexam.startexam";
  const std::string body = R"(["u1001","DEVICE-1","E1001","P2001","100","1","1.2.3.4"])";
  const std::string path = "/external-gateway/" + key + "/40007/40016/" + service + "/snapshot/" +
                           md5Hex(body + "#" + key + "#" + kAppKey);
  // The 500 rule matches any POST whose path starts with this key, so the startexam call fails
  // without running.
  auto failed = http.Post(path, body, "application/json");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  // The same connection carries the next call, and the failed one changed nothing.
  const std::string listBody = R"(["u1001","DEVICE-1"])";
  auto list = http.Post("/external-gateway/" + key + "/40007/40016/qzdeck.appservice.myexam.getmyexamlistnew/snapshot/" +
                            md5Hex(listBody + "#" + key + "#" + kAppKey),
                        listBody, "application/json");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  // E1001 is still status 0, so the failed start changed nothing.
  EXPECT_EQ(examById(key, "E1001")["status"], 0);
  // The faulted request is in the log with its body.
  const auto log = json::parse(client().Get("/__sandbox/log?path=/external-gateway/" + key + "/40007/40016/" + service)->body);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["body"], body);
}

// A web page on the same machine can reach the port: the hooks (which can
// reset every candidate's state) ask for the token printed at start-up, and
// no route answers a request addressed to another host name (DNS rebinding).
TEST_F(SandboxTest, HooksAskForTheTokenAndRoutesForTheirOwnHost) {
  const std::string port = std::to_string(sandbox_.port());
  struct Case {
    const char* what;
    std::string path;
    std::string host;   // empty: the client's own (127.0.0.1:PORT)
    // When token is empty no token header is sent. A token of the right length that does not
    // match, or a shortened one, is refused like a missing one.
    std::string token;  // sent in X-Sandbox-Token when not empty
    int status;
  };
  const Case cases[] = {
      {"hook without a token", "/__sandbox/log", "", "", 403},
      {"hook with a wrong token", "/__sandbox/log", "", std::string(sandbox_.hookToken().size(), '0'), 403},
      {"hook with a short token", "/__sandbox/log", "", sandbox_.hookToken().substr(1), 403},
      {"hook with the token", "/__sandbox/log", "", sandbox_.hookToken(), 200},
      {"hook with the token by localhost", "/__sandbox/faults", "localhost:" + port, sandbox_.hookToken(), 200},
      {"route by a rebound host name", "/maintain_notice.json", "attacker.example:" + port, "", 421},
      {"hook by a rebound host name", "/__sandbox/log", "attacker.example:" + port, sandbox_.hookToken(), 421},
      {"route by another port", "/maintain_notice.json", "127.0.0.1:1", "", 421},
      {"route by its own address", "/maintain_notice.json", "127.0.0.1:" + port, "", 200},
  };
  for (const auto& c : cases) {
    // A bare client is used here, without the fixture's default token header, so each case sends
    // only the headers it sets itself.
    httplib::Client http(sandbox_.host(), sandbox_.port());
    httplib::Headers headers;
    // Setting Host by hand lets a request reach this port while naming another host or port; such
    // requests get 421.
    if (!c.host.empty()) headers.emplace("Host", c.host);
    if (!c.token.empty()) headers.emplace(SandboxProcess::kHookTokenHeader, c.token);
    const auto reply = http.Get(c.path, headers);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, c.status) << c.what;
  }
  // A refused reset changed nothing; the token is fresh on every start.
  const std::string key = sessionKey();
  call(key, "qzdeck.appservice.registerexam.startexam", {"u1001", "DEVICE-1", "E1001", "P2001", "100", "1", "1.2.3.4"});
  httplib::Client anonymous(sandbox_.host(), sandbox_.port());
  // A reset without the token gets 403 and leaves E1001 at status 2, as the start left it.
  EXPECT_EQ(anonymous.Post("/__sandbox/reset", "{}", "application/json")->status, 403);
  EXPECT_EQ(examById(key, "E1001")["status"], 2);
  // A second sandbox started now gets a 32-character token of its own, different from this one's.
  SandboxProcess other;
  ASSERT_TRUE(other.running()) << other.error();
  EXPECT_EQ(other.hookToken().size(), 32u);
  EXPECT_NE(other.hookToken(), sandbox_.hookToken());
}

TEST(SandboxStartTest, WritesTheHookTokenFileForScripts) {
  // mkdtemp replaces the X's in place, so the array must be writable.
  char directory[] = "/tmp/sandbox-token-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string file = std::string(directory) + "/token";
  SandboxProcess::Options options;
  options.extraArguments = {"--hook-token-file", file};
  SandboxProcess sandbox(options);
  ASSERT_TRUE(sandbox.running()) << sandbox.error();
  std::string written;
  if (FILE* in = std::fopen(file.c_str(), "r")) {
    char buffer[128] = {};
    // fgets keeps the line's newline, so the file must hold the token followed by "\n".
    written = std::fgets(buffer, sizeof buffer, in) ? buffer : "";
    std::fclose(in);
  }
  EXPECT_EQ(written, sandbox.hookToken() + "\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The file may be read and written by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The sandbox is stopped before the file and directory are removed.
  sandbox.stop();
  std::remove(file.c_str());
  rmdir(directory);
}

TEST_F(SandboxTest, DelayFaultHoldsTheReply) {
  postJson("/__sandbox/faults", {{"path", "/maintain_notice.json"}, {"delayMs", 300}});
  auto http = client();
  // A 100 ms read timeout against the 300 ms delay means the request fails before any reply
  // arrives.
  http.set_read_timeout(0, 100000);  // 100 ms
  EXPECT_FALSE(http.Get("/maintain_notice.json"));
}

TEST_F(SandboxTest, LogRecordsRequestsAndResetStartsOver) {
  const std::string key = sessionKey();
  call(key, "qzdeck.appservice.registerexam.startexam", {"u1001", "DEVICE-1", "E1001", "P2001", "100", "1", "1.2.3.4"});
  // A single POST is logged under the key's prefix, with its method, exact body and Content-Type;
  // the sessionKey GET does not match this prefix.
  auto log = json::parse(client().Get("/__sandbox/log?path=/external-gateway/" + key)->body);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["body"], R"(["u1001","DEVICE-1","E1001","P2001","100","1","1.2.3.4"])");
  EXPECT_EQ(log[0]["headers"]["Content-Type"], "application/json; charset=utf-8");
  // since takes a log id and returns only newer entries, so passing the newest id returns nothing.
  auto since = json::parse(client().Get("/__sandbox/log?since=" + log[0]["id"].dump())->body);
  EXPECT_TRUE(since.empty());

  client().Get("/cas/login?domain=vantor&service=x&");
  log = json::parse(client().Get("/__sandbox/log?path=/cas/")->body);
  ASSERT_EQ(log.size(), 1u);
  // The query is logged without the leading '?', exactly as it was sent.
  EXPECT_EQ(log[0]["query"], "domain=vantor&service=x&");

  EXPECT_EQ(examById(key, "E1001")["status"], 2);
  // A reset clears the log and the exam state, and forgets the issued session keys.
  postJson("/__sandbox/reset", json::object());
  EXPECT_TRUE(json::parse(client().Get("/__sandbox/log?path=/cas/")->body).empty());
  const std::string fresh = sessionKey();
  EXPECT_EQ(examById(fresh, "E1001")["status"], 0);
  // The key issued before the reset gets 403 afterwards.
  EXPECT_EQ(call(key, "qzdeck.appservice.individualcenter.getuserinfo", {"u1001"}).status, 403);
}

TEST(SandboxRestartTest, StateFileSurvivesARestart) {
  std::string statePath;
  std::string key;
  // This first sandbox is started only for its pid, to give the state file a unique name; it is
  // stopped straight away.
  auto firstTemp = std::make_unique<SandboxProcess>();
  ASSERT_TRUE(firstTemp->running()) << firstTemp->error();
  // Keep the state file outside the first sandbox's temporary directory.
  statePath = ::testing::TempDir() + "quizdeck-sandbox-restart-" + std::to_string(firstTemp->pid()) + ".json";
  firstTemp.reset();

  SandboxProcess::Options options;
  options.statePath = statePath;
  {
    SandboxProcess first(options);
    ASSERT_TRUE(first.running()) << first.error();
    httplib::Client http(first.host(), first.port());
    // The key is issued by the first process and used again after the restart.
    key = http.Get("/external-gateway/40007/u1001/" + tokenAt(nowMs()))->body;
    const std::string body = R"(["u1001","DEVICE-9","E1001","P2001","100","1","1.2.3.4"])";
    auto start = http.Post("/external-gateway/" + key + "/40007/40016/qzdeck.appservice.registerexam.startexam/snapshot/" +
                               md5Hex(body + "#" + key + "#" + kAppKey),
                           body, "application/json");
    ASSERT_TRUE(start);
    EXPECT_EQ(json::parse(start->body)["body"]["payload"]["code"], "10000");
    // stop() returns true when the process ended cleanly on its signal, which lets it save its
    // state.
    EXPECT_TRUE(first.stop());  // SIGTERM ends it cleanly
  }
  SandboxProcess second(options);
  ASSERT_TRUE(second.running()) << second.error();
  httplib::Client http(second.host(), second.port());
  const std::string body = R"(["u1001","DEVICE-9"])";
  auto list = http.Post("/external-gateway/" + key + "/40007/40016/qzdeck.appservice.myexam.getmyexamlistnew/snapshot/" +
                            md5Hex(body + "#" + key + "#" + kAppKey),
                        body, "application/json");
  ASSERT_TRUE(list);
  // The second process loads the same state file, so the first one's session key is still
  // accepted.
  ASSERT_EQ(list->status, 200);  // the session key is still known
  bool found = false;
  const json reply = json::parse(list->body);
  for (const auto& exam : reply["body"]["payload"]["data"]) {
    if (exam["examid"] != "E1001") continue;
    found = true;
    // The start made before the restart is still there: E1001 is at status 2 on DEVICE-9.
    EXPECT_EQ(exam["status"], 2);
    EXPECT_EQ(exam["deviceid"], "DEVICE-9");
  }
  EXPECT_TRUE(found);
  std::remove(statePath.c_str());
}

}  // namespace
