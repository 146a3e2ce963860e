#pragma once
// The remaining headless ports: paths in a fresh temporary directory, a device
// whose facts the test sets, a presenter that records what is shown and lets
// the test press buttons, fixed-width text metrics and a URL opener that
// records what it was asked to open.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Device.h"
#include "platform/Paths.h"
#include "platform/Presenter.h"
#include "platform/TextMetrics.h"
#include "platform/UrlOpener.h"

namespace quizdeck::platform::headless {

class TempPaths final : public Paths {
 public:
  // Creates a fresh directory under the system temporary directory; it and
  // everything in it is removed on destruction. `resources` defaults to the
  // source tree's resources/ folder.
  explicit TempPaths(std::filesystem::path resources = {});
  ~TempPaths() override;
  std::filesystem::path documentsDir() const override { return root_ / "Documents"; }
  std::filesystem::path cachesDir() const override { return root_ / "Caches"; }
  std::filesystem::path dataDir() const override { return root_ / "Data"; }
  std::filesystem::path resourceDir() const override { return resources_; }
  const std::filesystem::path& root() const { return root_; }
  void setResourceDir(std::filesystem::path dir) { resources_ = std::move(dir); }

 private:
  std::filesystem::path root_;
  std::filesystem::path resources_;
};

class FixedDevice final : public Device {
 public:
  std::string bundleName() const override { return name; }
  std::string bundleVersion() const override { return version; }
  std::string shortVersionString() const override { return shortVersion; }
  bool isTablet() const override { return tablet; }
  bool hasCamera() const override { return camera; }
  std::string model() const override { return modelName; }
  std::string systemName() const override { return system; }
  std::string systemVersion() const override { return osVersion; }
  std::string ipv4Address() const override { return address; }

  std::string name = "Quizdeck";
  std::string version = "100";
  std::string shortVersion = "1.0.0";
  bool tablet = false;
  bool camera = true;
  std::string modelName = "TestPhone";
  std::string system = "Linux";
  std::string osVersion = "6.1";
  std::string address = "192.168.1.20";
};

class RecordingPresenter final : public Presenter {
 public:
  struct Shown {
    AlertId id;
    bool isActionSheet;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;  // action sheets: the cancel title last
    ButtonHandler handler;
    bool open = true;
    int cancelIndex = kNoCancelButton;
  };
  struct Overlay {
    enum Kind { progress, success, error, dismissed } kind;
    std::string text;
  };

  AlertId showAlert(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons, int cancelIndex, ButtonHandler onButton) override;
  AlertId showActionSheet(const std::string& title, const std::vector<std::string>& buttons,
                          const std::string& cancelTitle, ButtonHandler onButton) override;
  void presentPanel(std::shared_ptr<PresentedPanel> panel) override;
  void dismissPanel(const PresentedPanel& panel) override;
  void showProgress(const std::string& status) override { overlays.push_back({Overlay::progress, status}); }
  void showSuccess(const std::string& text) override { overlays.push_back({Overlay::success, text}); }
  void showError(const std::string& text) override { overlays.push_back({Overlay::error, text}); }
  void dismissProgress() override { overlays.push_back({Overlay::dismissed, {}}); }

  // The alerts and sheets still open, oldest first.
  std::vector<const Shown*> openAlerts() const;
  // Presses button `index` of the newest open alert or sheet (or of `id`);
  // false when there is none.
  bool press(int index);
  bool press(AlertId id, int index);
  // Escape on the newest open alert or sheet, as dismissalChoice() rules:
  // false when there is none or it stays open.
  bool dismiss();
  // The text of the newest error overlay, or empty.
  std::string lastError() const;

  // The newest panel still shown, or null; presses a button of it (false
  // when there is no panel).
  PresentedPanel* openPanel() const { return panels.empty() ? nullptr : panels.back().get(); }
  bool pressPanel(int index);

  std::vector<Shown> shown;
  std::vector<Overlay> overlays;
  // Panels shown and not yet dismissed, oldest first; every panel ever shown.
  std::vector<std::shared_ptr<PresentedPanel>> panels;
  std::vector<std::shared_ptr<PresentedPanel>> panelHistory;

 private:
  AlertId nextId_ = 1;
};

class FixedTextMetrics final : public TextMetrics {
 public:
  // Every character is 0.6 of the font size wide (a CJK character counts as
  // one); lines are 1.2 of the font size high.
  double heightForText(const std::string& text, double width, double fontSize) const override;
  double widthForText(const std::string& text, double fontSize) const override;
};

class RecordingUrlOpener final : public UrlOpener {
 public:
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace quizdeck::platform::headless
