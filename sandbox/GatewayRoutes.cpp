// The gateway: session keys for signed-on users and signed service calls
// relayed to the exam services (target "40016") and the sign-on service
// (target "6"). Replies are wrapped in the gateway's envelope.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

#include "Modules.h"
#include "PaperStore.h"
#include "SandboxCrypto.h"
#include "SandboxState.h"
#include "SessionKeys.h"

namespace quizdeck::sandbox {

namespace {

using nlohmann::json;

// Shared application key: it signs service-call bodies, completes the submission digest and
// decrypts session-key tokens.
constexpr const char* kAppKey = "tkpa5820";
constexpr const char* kAppId = "40007";
// Success code, both in the envelope's message_code and, as text, in service payloads.
constexpr int kSuccess = 10000;

// Failures of the gateway itself (the service was not reached).
constexpr int kBadSignature = 20001;
// Gateway failure codes carried in message_code when the call never reaches a service.
constexpr int kMalformedBody = 20002;
constexpr int kUnknownTarget = 20003;
constexpr int kUnknownService = 20004;
constexpr int kUnknownApplication = 20006;
// Failures a service reports through the envelope.
constexpr int kServiceRefused = 10001;

// One relayed service call. `args` is the parsed request body, and `baseUrl` is used to build
// paper download links.
struct Call {
  std::string userOfKey;  // empty for an anonymous call
  std::string target;
  std::string service;
  json args;
  std::string baseUrl;
};

// A service's answer. A nonzero failure code goes into the envelope header with the description,
// and `payload` becomes body.payload.
struct Outcome {
  int code = kSuccess;
  std::string description;
  json payload;
};

Outcome ok(json payload) { return {kSuccess, "", std::move(payload)}; }
// Failures carry a null payload.
Outcome fail(int code, std::string description) { return {code, std::move(description), nullptr}; }

// Each thread has its own generator seeded from random_device. Only the low four bits of each draw
// pick a digit.
std::string randomHex(size_t digits) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < digits; ++i) out += kDigits[random() & 0x0f];
  return out;
}

// The whole text must be a number: "40016" gives 40016, while "12x" gives the fallback through the
// used-length check and "" gives it through the exception from stoll.
long long numberOr(const std::string& text, long long fallback) {
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    return used == text.size() ? value : fallback;
  } catch (...) {
    return fallback;
  }
}

// The envelope header holds a fresh 32-digit message id, the current time and the numeric source
// and target. A target that is not all digits becomes 0 through numberOr.
json envelope(const std::string& target, const std::string& service, const Outcome& outcome) {
  return {
      {"header",
       {{"messageId", randomHex(32)},
        {"op_code", 2},
        {"timestamp", nowMilliseconds()},
        {"destination",
         {{"source", numberOr(kAppId, 0)},
          {"target", numberOr(target, 0)},
          {"service", service},
          {"version", "1.0"},
          {"mode", 0},
          {"sync", 1}}},
        {"message_code", outcome.code},
        {"description", outcome.description}}},
      {"body", {{"payload", outcome.payload}}},
  };
}

// A positional argument as text: numbers in their decimal form, absent or
// null as "".
std::string arg(const json& args, size_t index) {
  // A non-array body, such as an object, or an index past the end gives "".
  if (!args.is_array() || index >= args.size()) return {};
  const json& value = args[index];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  // A float with no fraction drops its decimal part: 3.0 gives "3". 2.5, integer-typed numbers,
  // booleans and objects fall through to dumpJson.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (number == static_cast<double>(static_cast<long long>(number))) {
      return std::to_string(static_cast<long long>(number));
    }
  }
  return dumpJson(value);
}

// Strings go through atof, so "2.5" gives 2.5 and "abc" gives 0. Other types count as 0.
double toNumber(const json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return std::atof(value.get<std::string>().c_str());
  return 0;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Answers the relayed calls against the catalog and the mutable sandbox state. Every method
// returns an Outcome that the route wraps in the envelope.
class Services final {
 public:
  explicit Services(SandboxContext& context) : context_(context), state_(context.state) {}

  // Target "6" knows only the login service, and every other target except "40016" is an unknown
  // group. Service names are compared exactly, so a name spelled any other way is an unknown
  // service.
  Outcome dispatch(const Call& call) {
    if (call.target == "6") {
      if (call.service == "cas.certificate.dologin") return doLogin(call.args);
      return fail(kUnknownService, "服务不存在: " + call.service);
    }
    if (call.target != "40016") return fail(kUnknownTarget, "服务组不存在: " + call.target);
    const std::string& s = call.service;
    if (s == "qzdeck.appservice.individualcenter.getuserinfo") return userInfo(call.args);
    if (s == "qzdeck.appservice.myexam.getmyexamlistnew") return examList(call.args, call.baseUrl);
    if (s == "qzdeck.appservice.registerexam.startexam") return startExam(call.args);
    if (s == "qzdeck.appservie.answerhandler.upanswer") return submit(call.args);
    if (s == "exam.app.service.signupexam") return signup(call.args);
    if (s == "qzdeck.appservice.myexam.getexamplatform") return platform(call.args);
    if (s == "qzdeck.appservice.myresult.queryscorenew") return results(call.args);
    return fail(kUnknownService, "服务不存在: " + s);
  }

 private:
  const SandboxCatalog& catalog() const { return state_.catalog(); }

  // Every listed key is present in the reply, as "" where the user record lacks it.
  Outcome userInfo(const json& args) {
    const auto* user = catalog().userById(arg(args, 0));
    if (!user) return fail(kServiceRefused, "用户不存在");
    json data = json::object();
    for (const char* key : {"loginname", "name", "mobile", "company", "organization", "station", "department",
                            "email", "account", "photo", "oid"}) {
      data[key] = user->value(key, std::string());
    }
    return ok({{"data", data}});
  }

  // Count and full marks come from the paper store. The download url is baseUrl + "/papers/" +
  // paperId + ".zip", and effecttime and passscore are sent as text.
  json examItem(const json& exam, const json& record, const json& times, const std::string& baseUrl) {
    const std::string paperId = exam.value("paperid", std::string());
    const auto [count, fullMarks] = context_.papers.summary(paperId);
    return {
        {"examid", exam.value("examid", std::string())},
        {"paperid", paperId},
        {"examname", exam.value("examname", std::string())},
        {"starttime", times.value("starttime", int64_t{0})},
        {"endtime", times.value("endtime", int64_t{0})},
        {"effecttime", std::to_string(exam.value("effecttime", 60))},
        {"status", record.value("status", 0)},
        {"totalscore", fullMarks},
        {"total", count},
        {"url", baseUrl + "/papers/" + paperId + ".zip"},
        {"examlib", exam.value("examlib", 0)},
        {"times", exam.value("times", 0)},
        {"deviceid", record.value("deviceid", std::string())},
        {"shieldResult", exam.value("shieldResult", false)},
        {"introduce", exam.value("introduce", std::string())},
        {"passscore", std::to_string(exam.value("passscore", 60))},
    };
  }

  // Exams are listed in catalog order, and only those with a record under this user in
  // data["exams"]. An unassigned user gets an empty list but still receives the notice.
  Outcome examList(const json& args, const std::string& baseUrl) {
    const std::string userId = arg(args, 0);
    json items = json::array();
    state_.read([&](const json& data, const json&) {
      const auto assigned = data["exams"].find(userId);
      if (assigned == data["exams"].end()) return;
      for (const auto& exam : catalog().exams) {
        const std::string examId = exam.value("examid", std::string());
        const auto record = assigned->find(examId);
        if (record == assigned->end()) continue;
        items.push_back(examItem(exam, *record, data["examTimes"].value(examId, json::object()), baseUrl));
      }
    });
    return ok({{"content", catalog().notice}, {"data", items}});
  }

  Outcome startExam(const json& args) {
    const std::string userId = arg(args, 0);
    const std::string deviceId = arg(args, 1);
    const std::string examId = arg(args, 2);
    const std::string paperId = arg(args, 3);
    const auto* exam = catalog().examById(examId);
    // The checks run in this order under the state's write callback. Refusals are ok() outcomes
    // with the code inside the payload, so the envelope's message_code stays the success code.
    return state_.write([&](json& data, const json& config) -> Outcome {
      auto refuse = [](const char* code, const std::string& message) {
        return ok({{"code", code}, {"message", message}});
      };
      if (!exam || !data["exams"].contains(userId) || !data["exams"][userId].contains(examId)) {
        return refuse("10001", "考试不存在或未分配给您");
      }
      const auto& reassigned = config["startExamReassigned"];
      const bool told = reassigned.is_array() && std::find(reassigned.begin(), reassigned.end(), examId) != reassigned.end();
      // An exam named in config.startExamReassigned, or a given paper id different from the
      // catalog's, means the paper changed. An empty paper id skips the comparison.
      if (told || (!paperId.empty() && paperId != exam->value("paperid", std::string()))) {
        return refuse("10003", "试卷已更换,请重新下载试卷");
      }
      json& record = data["exams"][userId][examId];
      const int status = record.value("status", 0);
      // Statuses 0 to 2 may start, and anything above 2 is refused.
      if (status > 2) return refuse("10002", "考试当前不可参加");
      const int limit = exam->value("times", 0);
      // Only practice exams (examlib nonzero) with times of 1 or more are capped. For example,
      // times 3 with 3 submissions is refused, and times 0 never is.
      if (exam->value("examlib", 0) != 0 && limit >= 1 && record.value("submissions", 0) >= limit) {
        return refuse("10005", "已达到练习次数上限");
      }
      // Starting re-arms awaitingSubmission, which is what lets submit accept another answer
      // sheet.
      record["status"] = 2;
      record["deviceid"] = deviceId;
      record["awaitingSubmission"] = true;
      record["startedAt"] = nowMilliseconds();
      record["version"] = arg(args, 4);
      record["address"] = arg(args, 6);
      return ok({{"code", "10000"}, {"message", ""}});
    });
  }

  Outcome submit(const json& args) {
    // Index 5 must be the answer list, and index 6 the digest.
    if (!args.is_array() || args.size() < 7 || !args[5].is_array()) {
      return fail(kMalformedBody, "参数错误: 需要用户、设备、考试、试卷、客观分、答案列表和摘要");
    }
    const std::string userId = arg(args, 0);
    const std::string examId = arg(args, 2);
    const json& answers = args[5];
    const std::string digest = arg(args, 6);
    const auto* exam = catalog().examById(examId);
    const auto paper = exam ? context_.papers.description(exam->value("paperid", std::string())) : nullptr;

    // The digest is the md5 of every answer's text in order plus the application key. Answers
    // {"answer":"A"} and {"answer":"BC"} hash "ABC" followed by the key. A non-object answer adds
    // nothing.
    std::string joined;
    for (const auto& answer : answers) joined += answer.is_object() ? arg(json::array({answer.value("answer", json())}), 0) : "";
    const bool digestOk = md5Hex(joined + kAppKey) == digest;

    return state_.write([&](json& data, const json&) -> Outcome {
      auto refuse = [](const char* code, const std::string& message) { return ok({{"code", code}, {"data", message}}); };
      if (!exam || !paper || !data["exams"].contains(userId) || !data["exams"][userId].contains(examId)) {
        return refuse("10001", "考试不存在");
      }
      if (!digestOk) return refuse("-1", "答卷校验失败,请重新提交");
      json& record = data["exams"][userId][examId];
      // A first submission is accepted even without a start, but later ones need a new start in
      // between.
      if (!record.value("awaitingSubmission", false) && record.value("submissions", 0) > 0) {
        return refuse("10004", "答卷已提交");
      }

      // Objective questions are marked at once; written answers wait for a marker.
      double objective = 0;
      bool hasWritten = false;
      // For each radio or checkbox question, only the first answer with the same testid counts.
      // Its score is added when the answer is a string equal to "correct". Any other type marks
      // the sheet as having written answers.
      for (const auto& question : (*paper)["questions"]) {
        const std::string type = question.value("type", std::string());
        if (type != "radio" && type != "checkbox") {
          hasWritten = true;
          continue;
        }
        const std::string testId = arg(json::array({question["testid"]}), 0);
        for (const auto& answer : answers) {
          if (!answer.is_object() || arg(json::array({answer.value("testid", json())}), 0) != testId) continue;
          if (answer.value("answer", json()).is_string() && answer["answer"] == question.value("correct", std::string())) {
            objective += toNumber(question["score"]);
          }
          break;
        }
      }

      // For example, a practice exam with times 2: the first submission leaves status 1 (practice
      // again), and the second reaches the limit and sets status 6. A non-practice exam always
      // gets 6.
      const int submissions = record.value("submissions", 0) + 1;
      const int limit = exam->value("times", 0);
      const bool practiceAgain = exam->value("examlib", 0) != 0 && (limit < 1 || submissions < limit);
      record["submissions"] = submissions;
      record["awaitingSubmission"] = false;
      record["status"] = practiceAgain ? 1 : 6;

      // Result status 1 means written answers still await a marker, and 2 means fully marked.
      // totalscore holds the objective score alone.
      const int resultStatus = hasWritten ? 1 : 2;
      json result = {
          {"exam_name", exam->value("examname", std::string())},
          {"submit_time", nowMilliseconds()},
          {"totalscore", objective},
          {"objscore", objective},
          {"status", resultStatus},
          {"examid", examId},
          {"queslib", exam->value("examlib", 0)},
          {"shieldResult", exam->value("shieldResult", false)},
      };
      // Each submission is added to both the results list shown by the results service and the raw
      // submission log kept per user and exam.
      data["results"][userId].push_back(result);
      data["submissions"][userId][examId].push_back(
          {{"deviceid", arg(args, 1)}, {"paperid", arg(args, 3)}, {"objScore", args[4]}, {"answers", answers},
           {"digest", digest}, {"marked", objective}, {"time", result["submit_time"]}});
      return ok({{"code", "10000"},
                 {"data", {{"objscore", objective}, {"totalscore", objective}, {"status", resultStatus}}}});
    });
  }

  // Arguments arrive as exam id first, then user id. Unknown exams and users are refused before
  // any state is touched.
  Outcome signup(const json& args) {
    const std::string examId = arg(args, 0);
    const std::string userId = arg(args, 1);
    const auto* exam = catalog().examById(examId);
    auto refuse = [](const std::string& message) {
      return ok({{"code", "10001"}, {"data", "-1"}, {"message", message}});
    };
    if (!exam) return refuse("考试不存在");
    if (!catalog().userById(userId)) return refuse("用户不存在");
    return state_.write([&](json& data, const json& config) -> Outcome {
      auto& assigned = data["exams"][userId];
      if (assigned.contains(examId)) return ok({{"code", "10000"}, {"message", "您已报名该考试"}, {"data", "2"}});
      // Counts sign-up requests per user and exam pair, keyed "user|exam".
      auto& count = data["signups"][userId + "|" + examId];
      const int asked = count.is_number() ? count.get<int>() : 0;
      count = asked + 1;
      // With the default of 2, the first two requests reply "1" (pending) and the third assigns
      // the exam and replies "0". Once assigned, later requests reply "2".
      if (asked < config.value("signupPendingReplies", 2)) {
        return ok({{"code", "10000"}, {"message", "报名处理中，请稍候…"}, {"data", "1"}});
      }
      assigned[examId] = {{"status", exam->value("signupStatus", 0)}, {"deviceid", ""},
                          {"awaitingSubmission", false}, {"submissions", 0}};
      return ok({{"code", "10000"}, {"message", ""}, {"data", "0"}});
    });
  }

  // Argument 1 is the exam id. An unknown exam reads as "0".
  Outcome platform(const json& args) {
    const auto* exam = catalog().examById(arg(args, 1));
    return ok({{"data", exam && exam->value("takenOnPc", false) ? "1" : "0"}});
  }

  Outcome results(const json& args) {
    const std::string userId = arg(args, 0);
    // The page size is clamped to 1–100 with 10 by default, and the page is at least 1. A
    // non-numeric argument uses the default.
    const long long pageSize = std::clamp(numberOr(arg(args, 1), 10), 1LL, 100LL);
    const long long page = std::max(1LL, numberOr(arg(args, 2), 1));
    json all = state_.read([&](const json& data, const json&) {
      return data["results"].value(userId, json::array());
    });
    // Newest first by submit_time. stable_sort keeps equal times in stored order.
    std::vector<json> sorted(all.begin(), all.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) {
      return a.value("submit_time", int64_t{0}) > b.value("submit_time", int64_t{0});
    });
    json items = json::array();
    // For example, page 3 of size 10 starts at index 20. A page past the end yields no items,
    // while total still counts every result.
    const size_t first = static_cast<size_t>((page - 1) * pageSize);
    for (size_t i = first; i < sorted.size() && i < first + static_cast<size_t>(pageSize); ++i) items.push_back(sorted[i]);
    return ok({{"data", {{"items", items}, {"total", sorted.size()}}}});
  }

  Outcome doLogin(const json& args) {
    const auto* user = catalog().userByLogin(arg(args, 1));
    // The domain in argument 0 must equal a fixed name regardless of case.
    const bool domainOk = upper(arg(args, 0)) == "VANTOR";
    // Argument 2 must equal, regardless of case, the md5 of the fixed domain, '#' and the stored
    // password in upper case. An unknown login and a wrong password give the same refusal.
    if (!domainOk || !user ||
        upper(arg(args, 2)) != upper(md5Hex("VANTOR#" + upper(user->value("password", std::string()))))) {
      return fail(kServiceRefused, "用户名或密码错误");
    }
    const std::string userId = user->value("userid", std::string());
    return ok({{"code", "10000"},
               {"data", {{"userid", userId}, {"loginname", user->value("loginname", std::string())},
                         {"name", user->value("name", std::string())},
                         {"session_key", issueSessionKey(state_, userId)}}}});
  }

  SandboxContext& context_;
  SandboxState& state_;
};

// Plain-text replies for the session-key route, which bypass the envelope.
void replyText(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

// Services lives in a shared_ptr owned by the service-call route's lambda. Both lambdas capture
// the context by reference, so the context must outlive the server's handlers.
void registerGateway(SandboxContext& context) {
  auto services = std::make_shared<Services>(context);

  // Session key: /external-gateway/<appId>/<userId>/<token>. The token is the
  // client's clock in milliseconds, DES-encrypted under the application key;
  // a token far from our clock is a replay and is refused.
  context.server.Get(R"(/external-gateway/([^/]+)/([^/]+)/([^/]+))",
                     [&context](const httplib::Request& request, httplib::Response& response) {
    const std::string appId = request.matches[1];
    const std::string userId = request.matches[2];
    const std::string token = request.matches[3];
    // The application and the user are checked before the token is decrypted.
    if (appId != kAppId) return replyText(response, 404, "unknown application");
    if (!context.state.catalog().userById(userId)) return replyText(response, 403, "unknown user");
    const auto plain = desDecryptHex(token, kAppKey);
    // The decrypted token must be exactly 13 ASCII digits, as a millisecond clock value is.
    const bool digits = plain && plain->size() == 13 &&
                        std::all_of(plain->begin(), plain->end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return replyText(response, 400, "bad token");
    // The window defaults to 300 seconds. A client clock 200 s off is accepted, while one 400 s
    // off, ahead or behind, is stale.
    const long long window = context.state.read([](const json&, const json& config) {
      return config.value("tokenWindowSeconds", 300LL);
    });
    if (std::llabs(nowMilliseconds() - std::stoll(*plain)) > window * 1000) {
      return replyText(response, 403, "stale token");
    }
    replyText(response, 200, issueSessionKey(context.state, userId));
  });

  // Service call: /external-gateway/<key>/<appId>/<target>/<service>/<snapshot>/<signature>.
  context.server.Post(R"(/external-gateway/([^/]+)/([^/]+)/([^/]+)/([^/]+)/([^/]+)/([^/]+))",
                      [&context, services](const httplib::Request& request, httplib::Response& response) {
    // Returns without touching the response while statusFaultPending() is true.
    if (statusFaultPending()) return;
    const std::string sessionKey = request.matches[1];
    const std::string appId = request.matches[2];
    const std::string target = request.matches[3];
    const std::string service = request.matches[4];
    const std::string signature = request.matches[6];

    // Without a valid key, only target "6" continues. The signature check below then uses the key
    // text exactly as sent.
    const auto user = userOfSessionKey(context.state, sessionKey);
    // The sign-on service is open to callers without a session.
    if (!user && target != "6") return replyText(response, 403, "invalid or expired session key");

    auto reply = [&](const Outcome& outcome) { replyJson(response, envelope(target, service, outcome)); };
    // The signature is the md5 of the raw body, '#', the session key, '#' and the application key.
    // It is checked before the application id, so a bad signature wins over an unknown
    // application.
    if (md5Hex(request.body + "#" + sessionKey + "#" + kAppKey) != signature) {
      return reply(fail(kBadSignature, "签名校验失败"));
    }
    if (appId != kAppId) return reply(fail(kUnknownApplication, "应用不存在: " + appId));
    // The body is parsed without throwing. An anonymous call carries an empty userOfKey.
    Call call{user.value_or(""), target, service, json::parse(request.body, nullptr, false), requestBaseUrl(request)};
    // Scalars and unparsable text are refused. An object body passes but reads as empty positional
    // arguments in arg.
    if (call.args.is_discarded() || !(call.args.is_array() || call.args.is_object())) {
      return reply(fail(kMalformedBody, "请求报文格式错误"));
    }
    // Every service outcome, including in-payload refusals, is sent inside the envelope with the
    // default JSON reply status.
    reply(services->dispatch(call));
  });
}

}  // namespace quizdeck::sandbox
