/*
 * Implements the headless paths, presenter and text metrics. The presenter appends every alert,
 * sheet, overlay and panel to public vectors, and its press and dismiss methods run the stored
 * handlers the way a user would. The text metrics count UTF-8 code points at a fixed width per
 * character.
 */
#include "platform/headless/HeadlessPorts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace quizdeck::platform::headless {

#ifndef QUIZDECK_SOURCE_RESOURCES
#define QUIZDECK_SOURCE_RESOURCES ""
#endif

TempPaths::TempPaths(std::filesystem::path resources) {
  // The counter is shared by every instance in the process, and the pid separates processes, so
  // parallel tests get distinct roots.
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    root_ = base / ("quizdeck-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // create_directory returns false when the name already exists, for example left over from an
    // earlier run with the same pid; the loop then tries the next counter value.
    if (std::filesystem::create_directory(root_)) break;
  }
  for (const auto& dir : {documentsDir(), cachesDir(), dataDir()}) std::filesystem::create_directories(dir);
  // With no resources argument and no compile-time definition, the resource directory is the empty
  // path.
  resources_ = resources.empty() ? std::filesystem::path(QUIZDECK_SOURCE_RESOURCES) : std::move(resources);
}

TempPaths::~TempPaths() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

AlertId RecordingPresenter::showAlert(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& buttons, int cancelIndex,
                                      ButtonHandler onButton) {
  // Ids start at 1 and increase with each alert or sheet; the id is returned before it is
  // incremented.
  shown.push_back({nextId_, false, title, message, buttons, std::move(onButton), true, cancelIndex});
  return nextId_++;
}

AlertId RecordingPresenter::showActionSheet(const std::string& title, const std::vector<std::string>& buttons,
                                            const std::string& cancelTitle, ButtonHandler onButton) {
  auto all = buttons;
  if (!cancelTitle.empty()) all.push_back(cancelTitle);
  // The cancel title goes last, so its index equals the count of the other buttons. For example,
  // {"A", "B"} with cancel "Cancel" gives buttons A, B, Cancel and a cancelIndex of 2.
  const int cancelIndex = cancelTitle.empty() ? kNoCancelButton : static_cast<int>(buttons.size());
  shown.push_back({nextId_, true, title, {}, all, std::move(onButton), true, cancelIndex});
  return nextId_++;
}

void RecordingPresenter::presentPanel(std::shared_ptr<PresentedPanel> panel) {
  // A null panel, or one that is already shown, is ignored, so panelHistory records each
  // presentation once.
  if (!panel || std::find(panels.begin(), panels.end(), panel) != panels.end()) return;
  panels.push_back(panel);
  panelHistory.push_back(std::move(panel));
}

void RecordingPresenter::dismissPanel(const PresentedPanel& panel) {
  // Panels are matched by address, so only that exact object is removed.
  std::erase_if(panels, [&](const auto& shownPanel) { return shownPanel.get() == &panel; });
}

bool RecordingPresenter::pressPanel(int index) {
  if (panels.empty()) return false;
  // The panel may dismiss itself while handling the press.
  auto panel = panels.back();
  // The local copy keeps the panel alive even if handling the press removes it from panels.
  panel->pressPanelButton(index);
  return true;
}

// The returned pointers point into shown and become invalid once a new alert is appended.
std::vector<const RecordingPresenter::Shown*> RecordingPresenter::openAlerts() const {
  std::vector<const Shown*> out;
  for (const auto& s : shown)
    if (s.open) out.push_back(&s);
  return out;
}

bool RecordingPresenter::press(int index) {
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (it->open) return press(it->id, index);
  return false;
}

bool RecordingPresenter::press(AlertId id, int index) {
  for (auto& s : shown) {
    if (s.id != id || !s.open) continue;
    // An index out of range leaves the alert open and returns false.
    if (index < 0 || index >= static_cast<int>(s.buttons.size())) return false;
    // The alert is closed before its handler runs, so any alert the handler shows becomes the
    // newest open one. The handler is copied because appending to shown may move the elements.
    s.open = false;
    auto handler = s.handler;  // the handler may show further alerts
    if (handler) handler(index);
    return true;
  }
  return false;
}

bool RecordingPresenter::dismiss() {
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (!it->open) continue;
    const auto choice = dismissalChoice(it->buttons.size(), it->cancelIndex);
    // When dismissalChoice gives no button, the alert stays open and nothing is called.
    if (!choice) return false;
    it->open = false;
    auto handler = it->handler;
    if (handler) handler(*choice);
    return true;
  }
  return false;
}

std::string RecordingPresenter::lastError() const {
  // Searches from the newest overlay backwards, so later progress, success or dismissed entries do
  // not hide an earlier error.
  for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
    if (it->kind == Overlay::error) return it->text;
  return {};
}

double FixedTextMetrics::heightForText(const std::string& text, double width, double fontSize) const {
  if (text.empty() || width <= 0) return 0;
  double lines = 0;
  std::size_t chars = 0;
  auto flush = [&] {
    // Every paragraph holds at least one character per line, and every paragraph, even an empty
    // one, takes at least one line. For example, with width 60 and font size 10, floor(60 / 6)
    // gives 10 characters per line; 17 characters then need 2 lines, for a height of 2 * 12 = 24.
    const double perLine = std::max(1.0, std::floor(width / (0.6 * fontSize)));
    lines += std::max(1.0, std::ceil(static_cast<double>(chars) / perLine));
    chars = 0;
  };
  for (unsigned char c : text) {
    if (c == '\n') {
      flush();
      continue;
    }
    if ((c & 0xC0) != 0x80) ++chars;  // count code points, not bytes
  }
  // Flushes the last paragraph, so a trailing newline adds one more line.
  flush();
  return lines * 1.2 * fontSize;
}

double FixedTextMetrics::widthForText(const std::string& text, double fontSize) const {
  std::size_t chars = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;
  // For example, "abc" at font size 10 is 3 * 6 = 18 wide.
  return static_cast<double>(chars) * 0.6 * fontSize;
}

}  // namespace quizdeck::platform::headless
