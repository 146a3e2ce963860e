// Many candidates at once against a running sandbox, each taking an exam the
// way the client does, and afterwards a count of what the server kept.
// Loopback only; every candidate makes a fixed number of requests, each with
// a time-out, and the whole run has a deadline.
//
//   quizdeck-sandbox-loadtest make-data SOURCE_DIR TARGET_DIR CANDIDATES
//       the demo data copied to TARGET_DIR with CANDIDATES candidates added
//   quizdeck-sandbox-loadtest run PORT DATA_DIR STATE_FILE CANDIDATES [DEADLINE_SECONDS=300]
//       the run against a sandbox started with --data DATA_DIR --state STATE_FILE
//
// Each candidate, all starting together: the sign-on form (probe of the
// session page, the form, the form posted, the session page with the
// identity cookies), a fresh session key, the exam list, the platform
// query, the paper package (byte for byte what the data directory gives),
// the start, the submission with its digest (the server's marks checked),
// the same submission again (answered "already submitted"), and the reload
// of the exam list and the results that follows acceptance.
// After the run the state file must hold exactly one submission for every
// candidate. The test hooks are not used. Exit status 0 only when no
// request failed and no submission was lost or doubled.

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoadData.h"
#include "PaperStore.h"
#include "SandboxCrypto.h"

namespace {

using nlohmann::json;
using quizdeck::sandbox::desEncryptHex;
using quizdeck::sandbox::md5Hex;
using quizdeck::sandbox::PaperStore;
using quizdeck::sandbox::loadtest::Candidate;
using quizdeck::sandbox::loadtest::candidateAt;
using Clock = std::chrono::steady_clock;

constexpr const char* kAppKey = "tkpa5820";
constexpr const char* kAppId = "40007";
constexpr const char* kTarget = "40016";
// The client's HTTP queue gives every request 30 seconds.
constexpr int kRequestTimeoutSeconds = 30;

enum Step {
  kProbe,
  kForm,
  kSignOn,
  kSessionPage,
  kSessionKey,
  kList,
  kPlatform,
  kDownload,
  kStart,
  kSubmit,
  kResubmit,
  kReloadList,
  kResults,
  kStepCount,
};

constexpr const char* kStepNames[kStepCount] = {
    "probe",       "sign-on form", "sign-on post", "session page", "session key", "exam list",
    "platform",    "package",      "start",        "submit",       "resubmit",    "reload list", "results",
};

// What one candidate's run left behind.
struct Outcome {
  std::array<double, kStepCount> milliseconds{};  // NaN: not reached
  int requests = 0;
  std::string error;      // the first failure; empty when every step passed
  bool accepted = false;  // the submission was answered "10000"
  double expectedMarks = 0;
};

// A paper as the candidates meet it: the package bytes the server must send
// and the questions the answers are made for.
struct Paper {
  std::shared_ptr<const std::string> package;
  std::shared_ptr<const json> description;
};

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string describe(const httplib::Result& result) {
  if (!result) return "no reply (" + httplib::to_string(result.error()) + ")";
  std::string body = result->body.substr(0, 160);
  for (char& c : body) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "HTTP " + std::to_string(result->status) + " " + body;
}

std::string unescapeAmpersands(std::string text) {
  for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1)) {
    text.replace(at, 5, "&");
  }
  return text;
}

std::string scoreText(const json& score) {
  if (score.is_string()) return score.get<std::string>();
  if (score.is_number_integer()) return std::to_string(score.get<long long>());
  return score.dump();
}

double scoreValue(const json& score) {
  if (score.is_number()) return score.get<double>();
  if (score.is_string()) return std::atof(score.get<std::string>().c_str());
  return 0;
}

// The answers a candidate gives: about two in three objective questions
// right, a written answer with text that needs escaping. Returns the upload
// forms, the digest of the client and the objective score.
struct AnswerSheet {
  json forms = json::array();
  std::string digest;
  double objective = 0;
};

AnswerSheet answersOf(const Candidate& candidate, const json& description) {
  AnswerSheet sheet;
  std::string joined;
  size_t position = 0;
  for (const auto& question : description["questions"]) {
    const std::string type = question.value("type", std::string());
    const std::string correct = question.value("correct", std::string());
    std::string answer;
    if (type == "radio" || type == "checkbox") {
      const bool right = (static_cast<size_t>(candidate.number) + position) % 3 != 0;
      answer = right ? correct : (correct == "A" ? "B" : "A");
      if (right) sheet.objective += scoreValue(question["score"]);
    } else {
      answer = candidate.name + "的答案：第" + std::to_string(position + 1) + "题,含\"引号\"与\\斜杠";
    }
    sheet.forms.push_back({{"testid", question["testid"]}, {"score", scoreText(question["score"])}, {"answer", answer}});
    joined += answer;
    ++position;
  }
  sheet.digest = md5Hex(joined + kAppKey);
  return sheet;
}

std::string scoreArgument(double score) {
  if (score == std::floor(score)) return std::to_string(static_cast<long long>(score));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", score);
  return text;
}

class CandidateRun final {
 public:
  CandidateRun(const Candidate& candidate, int port, const Paper& paper, Clock::time_point deadline, Outcome& outcome)
      : candidate_(candidate), port_(port), paper_(paper), deadline_(deadline), outcome_(outcome) {
    outcome_.milliseconds.fill(std::nan(""));
  }

  void run() {
    if (!signOn()) return;
    // The web view is gone once signed on; the app's own HTTP queue makes
    // every further request over its kept-alive connection.
    httplib::Client queue("127.0.0.1", port_);
    prepare(queue);
    queue_ = &queue;
    if (!takeExam()) return;
    reload();
  }

 private:
  static void prepare(httplib::Client& http) {
    http.set_keep_alive(true);
    // A request goes out as a header write and a body write; the body must
    // not wait for the server's delayed ACK (the app's HTTP stack does not).
    http.set_tcp_nodelay(true);
    http.set_connection_timeout(kRequestTimeoutSeconds, 0);
    http.set_read_timeout(kRequestTimeoutSeconds, 0);
    http.set_write_timeout(kRequestTimeoutSeconds, 0);
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  bool fail(Step step, const std::string& why) {
    if (outcome_.error.empty()) outcome_.error = std::string(kStepNames[step]) + " of " + candidate_.login + ": " + why;
    return false;
  }

  template <class Send>
  httplib::Result timed(Step step, Send&& send) {
    ++outcome_.requests;
    const auto start = Clock::now();
    httplib::Result result = send();
    outcome_.milliseconds[step] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return result;
  }

  bool pastDeadline(Step step) {
    if (Clock::now() <= deadline_) return false;
    fail(step, "the run's deadline has passed");
    return true;
  }

  bool signOn() {
    httplib::Client web("127.0.0.1", port_);
    prepare(web);
    const std::string loginUrl = baseUrl() + "/cas/login";
    const std::string loadingUrl = baseUrl() + "/external-session/" + kAppId;
    const std::string loadingPath = "/external-session/" + std::string(kAppId);

    // The probe only has to be answered, whatever its status.
    if (pastDeadline(kProbe)) return false;
    if (auto probe = timed(kProbe, [&] { return web.Get(loadingPath); }); !probe) {
      return fail(kProbe, describe(probe));
    }

    if (pastDeadline(kForm)) return false;
    const std::string formPath = "/cas/login?domain=vantor&service=" + httplib::detail::encode_query_param(loadingUrl) +
                                 "&loginAction=" + httplib::detail::encode_query_param(loginUrl) + "&";
    auto form = timed(kForm, [&] { return web.Get(formPath); });
    if (!form || form->status != 200 || form->body.find("id=\"uname\"") == std::string::npos) {
      return fail(kForm, describe(form));
    }
    // The browser posts to the form's action, typed values form-encoded.
    const auto actionAt = form->body.find("action=\"");
    const auto actionEnd = actionAt == std::string::npos ? actionAt : form->body.find('"', actionAt + 8);
    if (actionEnd == std::string::npos) return fail(kForm, "the form has no action");
    const std::string action = unescapeAmpersands(form->body.substr(actionAt + 8, actionEnd - actionAt - 8));

    if (pastDeadline(kSignOn)) return false;
    const std::string typed = "username=" + httplib::detail::encode_query_param(candidate_.login) +
                              "&password=" + httplib::detail::encode_query_param(candidate_.password);
    auto posted = timed(kSignOn, [&] { return web.Post(action, typed, "application/x-www-form-urlencoded"); });
    if (!posted || posted->status != 302) return fail(kSignOn, describe(posted));
    if (posted->get_header_value("Location") != loadingUrl) {
      return fail(kSignOn, "redirected to " + posted->get_header_value("Location"));
    }
    std::map<std::string, std::string> cookies;
    for (size_t i = 0; i < posted->get_header_value_count("Set-Cookie"); ++i) {
      const std::string cookie = posted->get_header_value("Set-Cookie", i);
      const auto equals = cookie.find('=');
      const auto end = cookie.find(';');
      if (equals == std::string::npos || end < equals) continue;
      cookies[cookie.substr(0, equals)] = httplib::detail::decode_url(cookie.substr(equals + 1, end - equals - 1), false);
    }
    if (cookies["remoteuserid"] != candidate_.userId || cookies["remoteuser"] != candidate_.login ||
        cookies["session_key"].size() != 32) {
      return fail(kSignOn, "identity cookies missing or wrong");
    }

    if (pastDeadline(kSessionPage)) return false;
    const std::string cookieHeader = "remoteuserid=" + cookies["remoteuserid"] + "; remoteuser=" +
                                     cookies["remoteuser"] + "; session_key=" + cookies["session_key"];
    auto page = timed(kSessionPage, [&] { return web.Get(loadingPath, {{"Cookie", cookieHeader}}); });
    if (!page || page->status != 200 || page->body.find("登录成功") == std::string::npos ||
        page->body.find(candidate_.name) == std::string::npos) {
      return fail(kSessionPage, describe(page));
    }
    sessionKey_ = cookies["session_key"];

    // Signed on: the engine renews the key at once and uses the new one.
    if (pastDeadline(kSessionKey)) return false;
    const std::string keyPath = "/external-gateway/" + std::string(kAppId) + "/" + candidate_.userId + "/" +
                                desEncryptHex(std::to_string(nowMs()), kAppKey);
    auto renewed = timed(kSessionKey, [&] { return web.Get(keyPath); });
    if (!renewed || renewed->status != 200 || renewed->body.size() != 32) return fail(kSessionKey, describe(renewed));
    sessionKey_ = renewed->body;
    return true;
  }

  // A signed gateway call; the payload of a reply with message code 10000.
  std::optional<json> call(Step step, const std::string& service, const json& arguments) {
    if (pastDeadline(step)) return std::nullopt;
    const std::string body = arguments.dump();
    const std::string path = "/external-gateway/" + sessionKey_ + "/" + kAppId + "/" + kTarget + "/" + service +
                             "/snapshot/" + md5Hex(body + "#" + sessionKey_ + "#" + kAppKey);
    auto reply = timed(step, [&] { return queue_->Post(path, body, "application/json; charset=utf-8"); });
    if (!reply || reply->status != 200) {
      fail(step, describe(reply));
      return std::nullopt;
    }
    const json envelope = json::parse(reply->body, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object() || !envelope["header"].is_object() ||
        envelope["header"].value("message_code", 0) != 10000) {
      fail(step, describe(reply));
      return std::nullopt;
    }
    return envelope["body"].value("payload", json());
  }

  bool takeExam() {
    const auto list = call(kList, "qzdeck.appservice.myexam.getmyexamlistnew", {candidate_.userId, candidate_.deviceId});
    if (!list) return false;
    const json& exams = (*list)["data"];
    if (!exams.is_array() || exams.size() != 1 || exams[0].value("examid", "") != candidate_.examId ||
        exams[0].value("status", -1) != 0) {
      return fail(kList, "expected only " + candidate_.examId + " not yet started, got " + exams.dump().substr(0, 200));
    }
    const std::string url = exams[0].value("url", "");

    const auto platform = call(kPlatform, "qzdeck.appservice.myexam.getexamplatform",
                               {candidate_.userId, candidate_.examId, "0"});
    if (!platform) return false;
    if ((*platform)["data"] != "0") return fail(kPlatform, "taken on another platform: " + platform->dump());

    if (pastDeadline(kDownload)) return false;
    if (url != baseUrl() + "/papers/" + candidate_.paperId + ".zip") return fail(kDownload, "package address " + url);
    const std::string packagePath = url.substr(baseUrl().size());
    auto package = timed(kDownload, [&] { return queue_->Get(packagePath); });
    if (!package || package->status != 200) return fail(kDownload, describe(package));
    const std::string& bytes = package->body;
    const bool zip = bytes.size() > 22 && bytes.compare(0, 4, "PK\x03\x04") == 0 &&
                     bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") == 0;
    if (!zip || bytes.size() != paper_.package->size() || bytes != *paper_.package) {
      return fail(kDownload, "package of " + std::to_string(bytes.size()) + " bytes, expected the zip of " +
                                 std::to_string(paper_.package->size()));
    }

    const auto start = call(kStart, "qzdeck.appservice.registerexam.startexam",
                            {candidate_.userId, candidate_.deviceId, candidate_.examId, candidate_.paperId, "100", "1",
                             "127.0.0.1"});
    if (!start) return false;
    if ((*start)["code"] != "10000") return fail(kStart, "refused: " + start->dump());

    const AnswerSheet sheet = answersOf(candidate_, *paper_.description);
    outcome_.expectedMarks = sheet.objective;
    const auto submitted = call(kSubmit, "qzdeck.appservie.answerhandler.upanswer",
                                {candidate_.userId, candidate_.deviceId, candidate_.examId, candidate_.paperId,
                                 scoreArgument(sheet.objective), sheet.forms, sheet.digest});
    if (!submitted) return false;
    if ((*submitted)["code"] != "10000") return fail(kSubmit, "refused: " + submitted->dump());
    outcome_.accepted = true;
    const json& marks = (*submitted)["data"];
    if (!marks.is_object() || scoreValue(marks.value("objscore", json())) != sheet.objective) {
      return fail(kSubmit, "marked " + marks.dump() + ", expected objscore " + scoreArgument(sheet.objective));
    }

    // The same answers again, as when the reply was lost on the way and the
    // list offers to submit the stored answers: answered, never kept twice.
    const auto again = call(kResubmit, "qzdeck.appservie.answerhandler.upanswer",
                            {candidate_.userId, candidate_.deviceId, candidate_.examId, candidate_.paperId,
                             scoreArgument(sheet.objective), sheet.forms, sheet.digest});
    if (!again) return false;
    if ((*again)["code"] != "10004") return fail(kResubmit, "expected 10004 (already submitted): " + again->dump());
    return true;
  }

  // After acceptance the exam list and the results list reload.
  bool reload() {
    const auto list = call(kReloadList, "qzdeck.appservice.myexam.getmyexamlistnew",
                           {candidate_.userId, candidate_.deviceId});
    if (!list) return false;
    const json& exams = (*list)["data"];
    if (!exams.is_array() || exams.size() != 1 || exams[0].value("status", -1) != 6) {
      return fail(kReloadList, "the exam is not over: " + exams.dump().substr(0, 200));
    }
    const auto results = call(kResults, "qzdeck.appservice.myresult.queryscorenew", {candidate_.userId, "10", 1});
    if (!results) return false;
    const json& data = (*results)["data"];
    if (!data.is_object() || data.value("total", 0) != 1 || !data["items"].is_array() || data["items"].empty() ||
        data["items"][0].value("examid", "") != candidate_.examId) {
      return fail(kResults, "expected one result of " + candidate_.examId + ", got " + data.dump().substr(0, 200));
    }
    return true;
  }

  const Candidate& candidate_;
  const int port_;
  const Paper& paper_;
  const Clock::time_point deadline_;
  Outcome& outcome_;
  httplib::Client* queue_ = nullptr;
  std::string sessionKey_;
};

// What the server kept, read from its state file once every reply is in:
// the state is written before a reply leaves, so nothing is still on its way.
struct Kept {
  int stored = 0;   // candidates with exactly one submission, marked as expected
  int lost = 0;     // accepted submissions the state does not hold
  int doubled = 0;  // candidates with more than one
  int wrong = 0;    // one submission, but not what was sent (marks, exam state)
  std::vector<std::string> notes;
};

// The member `key` of an object; null when there is none.
const json& child(const json& object, const std::string& key) {
  static const json kNone;
  if (!object.is_object()) return kNone;
  const auto it = object.find(key);
  return it == object.end() ? kNone : *it;
}

std::optional<Kept> countKept(const std::string& statePath, const std::vector<Candidate>& candidates,
                              const std::vector<Outcome>& outcomes, std::string& error) {
  std::ifstream in(statePath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const json state = json::parse(text.str(), nullptr, false);
  if (!in || state.is_discarded() || !state.is_object()) {
    error = "cannot read the state file " + statePath;
    return std::nullopt;
  }
  Kept kept;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    const json& list = child(child(child(state, "submissions"), candidate.userId), candidate.examId);
    const size_t count = list.is_array() ? list.size() : 0;
    if (count > 1) {
      ++kept.doubled;
      kept.notes.push_back(candidate.login + ": " + std::to_string(count) + " submissions kept");
    } else if (count == 0) {
      if (outcomes[i].accepted) {
        ++kept.lost;
        kept.notes.push_back(candidate.login + ": accepted submission not kept");
      }
    } else {
      const json& record = child(child(child(state, "exams"), candidate.userId), candidate.examId);
      const bool marked = scoreValue(child(list[0], "marked")) == outcomes[i].expectedMarks;
      if (!marked || !record.is_object() || record.value("status", -1) != 6 || record.value("submissions", 0) != 1) {
        ++kept.wrong;
        kept.notes.push_back(candidate.login + ": kept submission or exam state differs from what was sent");
      } else {
        ++kept.stored;
      }
    }
  }
  return kept;
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return std::nan("");
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

int usage() {
  std::fprintf(stderr,
               "usage: quizdeck-sandbox-loadtest make-data SOURCE_DIR TARGET_DIR CANDIDATES\n"
               "       quizdeck-sandbox-loadtest run PORT DATA_DIR STATE_FILE CANDIDATES [DEADLINE_SECONDS]\n");
  return 2;
}

int makeData(int argc, char** argv) {
  if (argc != 5) return usage();
  std::string error;
  if (!quizdeck::sandbox::loadtest::makeLoadData(argv[2], argv[3], std::atoi(argv[4]), error)) {
    std::fprintf(stderr, "make-data: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc != 6 && argc != 7) return usage();
  const int port = std::atoi(argv[2]);
  const std::string dataDir = argv[3];
  const std::string statePath = argv[4];
  const int count = std::atoi(argv[5]);
  const int deadlineSeconds = argc > 6 ? std::clamp(std::atoi(argv[6]), 10, 3600) : 300;
  if (port <= 0 || port > 65535 || count < 1 || count > quizdeck::sandbox::loadtest::kMaxCandidates) return usage();

  std::vector<Candidate> candidates;
  std::map<std::string, Paper> papers;
  PaperStore store(dataDir + "/papers");
  for (int number = 1; number <= count; ++number) {
    candidates.push_back(candidateAt(number));
    const std::string& paperId = candidates.back().paperId;
    if (papers.count(paperId)) continue;
    Paper paper{store.package(paperId), store.description(paperId)};
    if (!paper.package || !paper.description) {
      std::fprintf(stderr, "no paper %s in %s\n", paperId.c_str(), dataDir.c_str());
      return 1;
    }
    papers[paperId] = paper;
  }

  std::vector<Outcome> outcomes(candidates.size());
  std::latch ready(count + 1);
  const auto deadline = Clock::now() + std::chrono::seconds(deadlineSeconds);
  std::vector<std::thread> threads;
  threads.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    threads.emplace_back([&, i] {
      ready.arrive_and_wait();
      CandidateRun(candidates[i], port, papers.at(candidates[i].paperId), deadline, outcomes[i]).run();
    });
  }
  const auto started = Clock::now();
  ready.arrive_and_wait();
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

  int requests = 0;
  int errors = 0;
  std::array<std::vector<double>, kStepCount> bySteps;
  std::vector<double> all;
  for (const auto& outcome : outcomes) {
    requests += outcome.requests;
    if (!outcome.error.empty()) {
      if (++errors <= 10) std::fprintf(stderr, "error: %s\n", outcome.error.c_str());
    }
    for (int step = 0; step < kStepCount; ++step) {
      if (std::isnan(outcome.milliseconds[step])) continue;
      bySteps[step].push_back(outcome.milliseconds[step]);
      all.push_back(outcome.milliseconds[step]);
    }
  }

  std::string error;
  const auto kept = countKept(statePath, candidates, outcomes, error);
  if (!kept) std::fprintf(stderr, "%s\n", error.c_str());
  for (size_t i = 0; kept && i < kept->notes.size() && i < 10; ++i) std::fprintf(stderr, "kept: %s\n", kept->notes[i].c_str());

  std::printf("candidates %d, requests %d, errors %d, lost submissions %d, doubled %d, kept %d of %d\n", count,
              requests, errors, kept ? kept->lost : -1, kept ? kept->doubled : -1, kept ? kept->stored : 0, count);
  std::printf("wall %.2f s, %.0f requests/s\n", seconds, static_cast<double>(requests) / seconds);
  std::printf("%-14s %6s %9s %9s %9s %9s\n", "step", "count", "p50 ms", "p95 ms", "p99 ms", "max ms");
  auto row = [](const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-14s %6zu %9.1f %9.1f %9.1f %9.1f\n", name, values.size(), percentile(values, 0.50),
                percentile(values, 0.95), percentile(values, 0.99), values.empty() ? std::nan("") : values.back());
  };
  for (int step = 0; step < kStepCount; ++step) row(kStepNames[step], bySteps[step]);
  row("all", all);

  const bool clean = errors == 0 && kept && kept->lost == 0 && kept->doubled == 0 && kept->wrong == 0 &&
                     kept->stored == count;
  return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "make-data") return makeData(argc, argv);
  if (command == "run") return run(argc, argv);
  return usage();
}
