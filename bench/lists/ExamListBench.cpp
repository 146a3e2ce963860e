// The exam list with 1,000 exams: the gateway's reply taken through the
// request queue's JSON decoding, the engine's envelope and the exam records,
// into the list screen's rows with their heights measured in the real font
// (Qt, offscreen). Beside it, the reference: a bare nlohmann::json parse of
// the same reply. After the run the ratio of the two is printed.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

#include "QtPorts.h"
#include "core/QZUserManager.h"
#include "gateway/KELUserDefault.h"
#include "platform/HttpQueue.h"
#include "platform/headless/HeadlessPlatform.h"
#include "screens/QZExamViewController.h"
#include "uikit/OAKThemeManager.h"

using namespace quizdeck;

namespace {

// The reply of the exam-list service for `count` exams, as the gateway sends
// it: an envelope whose payload holds the notice and the exams.
std::string examListReply(int count) {
  static const char* names[] = {"安全生产知识测验", "信息安全基础练习",
                                "消防安全专项考试（第二季度全员必考，含实操与理论两部分内容）",
                                "季度合规考试", "特种作业资格复审", "上半年业务知识考试", "Quarterly compliance exam"};
  nlohmann::json data = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    data.push_back({{"examid", "E" + std::to_string(100000 + i)},
                    {"paperid", "P" + std::to_string(2000 + i % 7)},
                    {"examname", std::string(names[i % 7]) + " " + std::to_string(i)},
                    {"starttime", 1'797'123'600'000LL + i * 60'000LL},
                    {"endtime", 1'797'132'600'000LL + i * 60'000LL},
                    {"effecttime", "90"},
                    {"status", i % 8},
                    {"totalscore", 100},
                    {"total", 20},
                    {"introduce", "请在规定时间内完成全部试题。"},
                    {"url", "http://127.0.0.1:8080/papers/P2001.zip"},
                    {"passscore", "60"},
                    {"times", 3},
                    {"examlib", i % 2},
                    {"deviceid", i % 3 == 0 ? "OTHER-DEVICE" : ""},
                    {"shieldResult", false}});
  }
  nlohmann::json payload = {{"content", "考试须知：请独立完成。"}, {"data", data}};
  return nlohmann::json{{"header", {{"message_code", 10000}, {"description", ""}, {"messageId", "m"}}},
                        {"body", {{"payload", payload}}}}
      .dump();
}

// Answers every request at once with `body`, decoded as the real queue does,
// on the next turn of the main loop.
class ReplyQueue final : public platform::HttpQueue {
 public:
  explicit ReplyQueue(std::string body) : body_(std::move(body)) {}
  std::shared_ptr<platform::HttpOperation> enqueue(platform::HttpRequest, Completion completion,
                                                   Failure) override {
    platform::mainLoop().post([this, completion] {
      platform::HttpResponse response;
      response.status = 200;
      response.text = body_;
      response.json = platform::http::decodeJsonContainer(response.text);
      completion(response);
    });
    return nullptr;
  }
  void setNetworkAvailable(bool) override {}
  bool isNetworkAvailable() const override { return true; }
  void setDefaultTimeout(double) override {}
  void cancelAll() override {}

 private:
  std::string body_;
};

double gListMs = 0;
double gParseMs = 0;

void BM_ExamList1000_ReplyToLaidOutRows(benchmark::State& state) {
  platform::headless::HeadlessPlatform headless;
  headless.textMetrics.reset();
  auto ports = headless.ports();
  ports.textMetrics = std::make_shared<qt::QtTextMetrics>();
  ports.httpQueue = std::make_shared<ReplyQueue>(examListReply(1000));
  platform::install(ports);
  OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
  QZUserManager::sharedInstence().setLogin(std::string("bench"));
  QZUserManager::sharedInstence().setUserId(std::string("u1"));
  KELUserDefault::sharedUserDefault().setUserId("u1");
  KELUserDefault::sharedUserDefault().setSessionKey("KEY");
  {
    auto list = std::make_shared<QZExamViewController>();
    double total = 0;
    for (auto _ : state) {
      list->refreshTable();
      headless.loop->runUntilIdle();
      // Lay out every row: its height in the real font.
      for (std::size_t i = 0; i < list->rows().size(); ++i) total += list->heightForRow(i);
      if (list->rows().size() != 1000) state.SkipWithError("the list did not load");
    }
    benchmark::DoNotOptimize(total);
  }
  platform::uninstall();
}

void BM_ExamList1000_BareJsonParse(benchmark::State& state) {
  const std::string body = examListReply(1000);
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(body));
}

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const double ms = run.GetAdjustedRealTime();  // in the unit of the run: ms
      const std::string name = run.benchmark_name();
      if (name.find("ReplyToLaidOutRows") != std::string::npos) gListMs = ms;
      if (name.find("BareJsonParse") != std::string::npos) gParseMs = ms;
    }
  }
};

}  // namespace

BENCHMARK(BM_ExamList1000_ReplyToLaidOutRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExamList1000_BareJsonParse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (gListMs > 0 && gParseMs > 0)
    std::printf("exam list of 1000: %.2f ms from reply to laid-out rows; %.2f x a bare JSON parse (%.2f ms)\n",
                gListMs, gListMs / gParseMs, gParseMs);
  benchmark::Shutdown();
  return 0;
}
