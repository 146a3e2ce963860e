#pragma once
// The fixture of the exam screens' tests: a signed-in user, a loopback
// gateway answering each exam service as the test says, scripted web views
// that behave like the package's question pages, and a paper package on
// disk.
//
// A page keeps what the candidate "typed" (typed[<sequence>]) as the text
// its getValue() returns ("{}" when nothing was typed); onload("…") with an
// answer puts that answer back, onload("(null)") leaves it empty, and any
// script that is not a single JSON string literal argument is rejected.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../gateway/EngineTestGateway.h"
#include "../support/ZipTestWriter.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "exam/QZExamNotifications.h"
#include "platform/Events.h"
#include "gateway/KELUserDefault.h"
#include "platform/headless/ScriptedWebView.h"
#include "store/QZDatabase.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/OAKWindow.h"
#include "store/QZFileManager.h"
#include "support/Base64.h"

namespace quizdeck::testing {

using platform::headless::ScriptedWebView;
using platform::headless::ScriptedWebViewFactory;

// The application's containers as the exam screens meet them: a shown
// window whose root is a tab bar of two navigation stacks (the exam list and
// the results list, plain screens here).
struct TabStacks {
  TabStacks() {
    tabs = std::make_shared<OAKTabBarController>();
    examList = std::make_shared<OAKTemplateViewController>();
    resultList = std::make_shared<OAKTemplateViewController>();
    exams = std::make_shared<OAKNavigationController>(examList);
    results = std::make_shared<OAKNavigationController>(resultList);
    tabs->setViewControllers({exams, results}, {"考试", "查成绩"}, {}, {});
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
  }
  OAKViewController* top() const { return exams->topViewController(); }
  OAKWindow window;
  std::shared_ptr<OAKTabBarController> tabs;
  std::shared_ptr<OAKTemplateViewController> examList;
  std::shared_ptr<OAKTemplateViewController> resultList;
  std::shared_ptr<OAKNavigationController> exams;
  std::shared_ptr<OAKNavigationController> results;
};

class ExamTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    webViews_ = std::make_shared<ScriptedWebViewFactory>();
    platform().webViewFactory = webViews_;
    platform().install();
    ServerConfig::use(ServerConfig::allAt(gateway_.base()));
    KELUserDefault::sharedUserDefault().setUserId("u1");
    KELUserDefault::sharedUserDefault().setSessionKey("KEY");
    auto& user = QZUserManager::sharedInstence();
    user.setLogin(std::string("candidate"));
    user.setUserId(std::string("u1"));
    user.setUDID("UDID-1");
    gateway_.respond([this](const RecordedRequest& request) { return reply(request); });
    events::observe<events::ExamSubmitted>(*platform().notifications, this,
                                           [this](const events::ExamSubmitted&) { ++submitSuccessPosts; });
    stacks = std::make_unique<TabStacks>();
  }
  void TearDown() override {
    stacks.reset();
    loop().runUntilIdle();
    events::stopObserving(*platform().notifications, this);
    NetworkTest::TearDown();
  }

  // The payload the gateway returns for a service (matched by name); the
  // services not listed answer {"code":"10000","data":"success"}.
  void serve(const std::string& service, nlohmann::json payload) {
    std::lock_guard lock(mutex_);
    payloads_[service] = std::move(payload);
  }
  // Bytes served for GET /paper/<name>.
  void servePackage(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    packages_[name] = std::move(bytes);
  }
  std::string packageUrl(const std::string& name) const { return gateway_.base() + "/paper/" + name; }
  // The JSON bodies of the calls of `service`, in order.
  std::vector<nlohmann::json> calls(const std::string& service) const {
    std::vector<nlohmann::json> out;
    for (const auto& request : gateway_.requestsMatching("/" + service + "/")) out.push_back(nlohmann::json::parse(request.body));
    return out;
  }

  // An exam of `count` questions ("T1".."Tn", sequences 1..n, radio).
  static QZExam exam(const std::string& id = "E1", int effectMinutes = 90) {
    QZExam exam;
    exam.examid = id;
    exam.paperid = "P1";
    exam.examname = "安全生产知识考试";
    exam.effecttime = std::to_string(effectMinutes);
    exam.totalscore = 100;
    exam.total = 3;
    return exam;
  }
  static std::string paperJson(int count) {
    nlohmann::json questions = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
      questions.push_back({{"testid", "T" + std::to_string(i)},
                           {"sequence", std::to_string(i)},
                           {"type", i % 3 == 0 ? "text" : "radio"},
                           {"correct", "A"},
                           {"score", "2"}});
    }
    return nlohmann::json{{"questions", questions}}.dump();
  }
  // The package's files: <paperid>.json and one page per question.
  static std::vector<TestZipEntry> paperEntries(int count) {
    std::vector<TestZipEntry> entries;
    entries.emplace_back("P1.json", paperJson(count));
    for (int i = 1; i <= count; ++i) entries.emplace_back(std::to_string(i) + ".html", "<html>" + std::to_string(i) + "</html>");
    return entries;
  }
  // Puts the extracted package of `examId` on disk.
  void installPaper(const std::string& examId, int count) {
    const auto dir = *QZFileManager::sharedInstence().examsPath() / examId;
    std::filesystem::create_directories(dir);
    for (const auto& entry : paperEntries(count)) std::ofstream(dir / entry.name, std::ios::binary) << entry.content;
  }
  // The package as zip bytes.
  std::string paperZip(int count) {
    const auto path = std::filesystem::path(platform().paths->root()) / "paper.zip";
    writeTestZip(path, paperEntries(count));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // An answer object as the pages make it: {"<id>": Base64(value)}.
  static std::string answer(const std::string& id, const std::string& value) {
    return nlohmann::json{{id, support::base64Encode(value)}}.dump();
  }

  // Makes every web view behave as a question page and finishes its load.
  void finishPages() {
    for (auto& view : webViews_->views) {
      wire(*view);
      if (!view->loads.empty()) view->finish();
    }
  }
  void wire(ScriptedWebView& view) {
    if (view.scriptHandler) return;
    ScriptedWebView* v = &view;
    view.scriptHandler = [this, v](const std::string& script) -> std::optional<std::string> {
      const std::string page = pageOf(*v);
      if (script == "getValue()") {
        auto it = typed.find(page);
        return it == typed.end() ? std::string("{}") : it->second;
      }
      if (script.starts_with("onload(") && script.ends_with(")")) {
        const auto argument = script.substr(7, script.size() - 8);
        nlohmann::json literal;
        try {
          literal = nlohmann::json::parse(argument);
        } catch (const nlohmann::json::exception&) {
          rejected.push_back(script);
          return std::nullopt;
        }
        if (!literal.is_string()) {
          rejected.push_back(script);
          return std::nullopt;
        }
        restored.push_back({page, literal.get<std::string>()});
        if (literal == "(null)") {
          typed.erase(page);
        } else {
          typed[page] = literal.get<std::string>();
        }
        return std::nullopt;
      }
      return std::nullopt;
    };
  }
  // The sequence of the page a view shows ("" for none or a blank page).
  static std::string pageOf(const ScriptedWebView& view) {
    if (view.loads.empty() || view.loads.back().file.empty()) return {};
    return view.loads.back().file.stem().string();
  }
  // The view showing page `sequence`, or null.
  ScriptedWebView* viewShowing(const std::string& sequence) const {
    for (auto& view : webViews_->views) {
      if (pageOf(*view) == sequence) return view.get();
    }
    return nullptr;
  }
  std::optional<std::string> storedAnswer(const std::string& testid, const std::string& examId = "E1") {
    return QZDatabase::sharedInstence().getAnswerForQuestion(testid, examId).value();
  }

  std::map<std::string, std::string> typed;  // page sequence -> getValue() text
  std::vector<std::pair<std::string, std::string>> restored;
  std::vector<std::string> rejected;
  int submitSuccessPosts = 0;
  std::unique_ptr<TabStacks> stacks;
  std::shared_ptr<ScriptedWebViewFactory> webViews_;

 private:
  EngineTestGateway::Reply reply(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.path.starts_with("/paper/")) {
      auto it = packages_.find(request.path.substr(7));
      if (it == packages_.end()) return {404, "missing", "text/plain"};
      return {200, it->second, "application/zip"};
    }
    for (const auto& [service, payload] : payloads_) {
      if (request.path.find("/" + service + "/") != std::string::npos) {
        return {200, EngineTestGateway::envelope(10000, payload)};
      }
    }
    return {200, EngineTestGateway::envelope(10000, {{"code", "10000"}, {"data", "success"}})};
  }

  std::mutex mutex_;
  std::map<std::string, nlohmann::json> payloads_;
  std::map<std::string, std::string> packages_;
};

}  // namespace quizdeck::testing
