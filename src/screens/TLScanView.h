#pragma once
// The scanner of the QR sign-up screen: the camera session, the scan frame
// with its dimmed surround, the moving scan line and the hint under the
// frame, all in points of the view's bounds. No widget: the shell draws the
// geometry and the camera picture, and forwards codes recognised from a
// picture file or typed by hand to recognise().
//
// States: idle → scanning (startSearch) → stopped on a result → scanning
// again 1 s later when scanResult answers true, or left stopped until the
// owner calls startSearch again. Without a camera it still waits for codes
// fed by the shell; when camera access is denied it runs authorizationDenied
// and takes nothing. Main thread only; the timers hold the view weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MainLoop.h"
#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"

namespace quizdeck {

class TLScanView final : public std::enable_shared_from_this<TLScanView> {
 public:
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double bottom() const { return y + height; }
    double right() const { return x + width; }
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  enum class State { idle, scanning, stopped, denied };

  static constexpr double kFrameSide = 326;
  static constexpr double kLineHeight = 2;
  static constexpr double kLineInterval = 0.01;
  static constexpr double kRescanDelay = 1.0;
  static constexpr double kRelayoutDelay = 0.1;
  static constexpr double kHintGap = 15;
  static constexpr double kHintFontSize = 16;
  static constexpr const char* kHintText = "将二维码放入框内，即可自动扫描";
  static constexpr const char* kBundleName = "TLScanView.bundle";
  static constexpr const char* kCoverImageName = "enrol_bg_scan@2x.png";
  static constexpr Color kLineColor{0.01, 0.66, 0.96, 1};
  static constexpr Color kBackgroundColor{0.19, 0.19, 0.2, 1};
  static constexpr Color kDimmingColor{0, 0, 0, 0.5};

  // Given the scanned text (empty when the picture held no code); true: scan
  // again 1 s later.
  using ScanResult = std::function<bool(const std::string& text)>;

  // A view of the given size in points; make it through std::make_shared.
  TLScanView(double width, double height);
  ~TLScanView();
  TLScanView(const TLScanView&) = delete;
  TLScanView& operator=(const TLScanView&) = delete;

  void setScanResult(ScanResult handler) { scanResult_ = std::move(handler); }
  void setAuthorizationDenied(std::function<void()> handler) { authorizationDenied_ = std::move(handler); }

  // Starts or resumes scanning: restarts the line, then (with a camera whose
  // access is not denied) sets the camera up on first use and starts it.
  // Denied access runs authorizationDenied and leaves the camera off.
  void startSearch();
  // Stops the line timer (and the camera: a view that is put away stops
  // looking). startSearch() resumes both.
  void invalidate();

  // A code recognised by the camera, read from a picture or typed: the first
  // text of `texts` (empty text when there is none) goes to scanResult. Taken
  // only while scanning; returns whether it was taken.
  bool recognise(const std::vector<std::string>& texts);

  // The view was given a new size (the window was turned or resized): the
  // camera stops and the line hides; 0.1 s later the frame, the region of
  // interest and the line are laid out for the new size, and scanning goes on
  // if it was going on.
  void setBounds(double width, double height);

  State state() const { return state_; }
  bool isLineTimerRunning() const { return lineTimer_ != nullptr; }
  double width() const { return width_; }
  double height() const { return height_; }
  // The scan frame: kFrameSide square, centred.
  Rect coverFrame() const { return cover_; }
  // The line: frame-wide, 2 points high.
  Rect lineFrame() const { return line_; }
  bool isLineHidden() const { return lineHidden_; }
  bool downDirection() const { return downDirection_; }
  // The four dimmed areas around the frame (top, bottom, left, right); shown
  // once the camera has been set up.
  std::vector<Rect> dimmingRects() const;
  bool showsDimming() const { return cameraSetUp_; }
  // The frame in fractions of the view, where recognition looks.
  Rect regionOfInterest() const;
  // Where the hint sits: centred under the frame, kHintGap below it.
  Rect hintFrame() const;
  // The frame image of TLScanView.bundle.
  std::string coverImagePath() const;

  ChangeSignal changed;

 private:
  void layout();
  void stepLine();
  void startCamera();
  void scheduleRescan();
  void onCameraResult(const std::vector<std::string>& texts);

  double width_;
  double height_;
  Rect cover_;
  Rect line_;
  bool downDirection_ = true;
  bool lineHidden_ = false;
  bool cameraSetUp_ = false;
  State state_ = State::idle;
  ScanResult scanResult_;
  std::function<void()> authorizationDenied_;
  std::unique_ptr<platform::Timer> lineTimer_;
  std::unique_ptr<platform::Timer> rescanTimer_;
  std::unique_ptr<platform::Timer> relayoutTimer_;
};

}  // namespace quizdeck
