// Scrolling a 1,000-row list: the kit's pull-to-refresh table (the offset set
// through its model, the view laying itself out and painting a frame) against
// a bare QListWidget of the same rows scrolled through its scroll bar. Each
// iteration is one frame: move 37 points down (wrapping at the end), lay out,
// paint into an image. Prints frames per second of both and their ratio.

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/PullRefreshTableView.h"

namespace {

constexpr int kRows = 1000;
constexpr int kWidth = 320;
constexpr int kHeight = 568;
constexpr int kRowHeight = 64;
constexpr int kStep = 37;

std::vector<quizdeck::OAKTableRow> rows() {
  std::vector<quizdeck::OAKTableRow> out;
  for (int i = 0; i < kRows; ++i) {
    quizdeck::OAKTableRow row;
    row.title = "第" + std::to_string(i + 1) + "场 安全知识考试";
    row.subtitle = "2026-12-13 09:00";
    row.detail = "已结束";
    row.height = kRowHeight;
    out.push_back(row);
  }
  return out;
}

void BM_KitTable(benchmark::State& state) {
  auto model = std::make_shared<quizdeck::OAKPullRefreshTableView>(kWidth, kHeight, 3);
  model->setAutoLoading(false);
  model->setRows(rows());
  quizdeck::qt::PullRefreshTableView view(model);
  view.resize(kWidth, kHeight);
  QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const double end = static_cast<double>(kRows * kRowHeight - kHeight);
  double y = 0;
  for (auto _ : state) {
    y += kStep;
    if (y > end) y = 0;
    model->setContentOffsetY(y);
    view.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitTable)->Unit(benchmark::kMicrosecond);

void BM_BareList(benchmark::State& state) {
  QListWidget list;
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list.setFrameShape(QFrame::NoFrame);
  for (const auto& row : rows()) {
    auto* item = new QListWidgetItem(QString::fromStdString(row.title + "\n" + row.subtitle + "  " + row.detail));
    item->setSizeHint(QSize(kWidth, kRowHeight));
    list.addItem(item);
  }
  list.resize(kWidth, kHeight);
  QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int y = 0;
  for (auto _ : state) {
    y += kStep;
    if (y > list.verticalScrollBar()->maximum()) y = 0;
    list.verticalScrollBar()->setValue(y);
    list.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareList)->Unit(benchmark::kMicrosecond);

// Keeps the frames per second of each run to print their ratio at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto kit = reporter.rates.find("BM_KitTable");
  const auto bare = reporter.rates.find("BM_BareList");
  if (kit != reporter.rates.end() && bare != reporter.rates.end() && bare->second > 0) {
    std::printf("frames per second: kit table %.0f, bare list %.0f, ratio kit/bare %.2f\n", kit->second,
                bare->second, kit->second / bare->second);
  }
  benchmark::Shutdown();
  return 0;
}
