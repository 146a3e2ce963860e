#pragma once
// Desktop ports that need no GUI toolkit: the system clock, a blocking main
// loop for command-line programs, a worker thread, XDG paths, the device
// facts and the system URL handler.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"

namespace quizdeck::platform::desktop {

class SystemClock final : public Clock {
 public:
  double now() const override;
  long utcOffsetAt(double secondsSince1970) const override;
};

// A main loop for programs without a GUI toolkit: run() executes posted tasks
// and timers on the calling thread until quit().
class ThreadMainLoop final : public MainLoop {
 public:
  void post(std::function<void()> fn) override;
  std::unique_ptr<Timer> scheduleTimer(double seconds, bool repeats, std::function<void()> fn) override;
  void run();
  void quit();

 private:
  struct Entry {
    std::chrono::steady_clock::time_point due;
    std::chrono::steady_clock::duration interval;
    bool repeats;
    std::shared_ptr<std::function<void()>> fn;
    std::shared_ptr<std::atomic<bool>> alive;
  };
  class Handle;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
  std::multimap<std::chrono::steady_clock::time_point, Entry> timers_;
  bool quit_ = false;
};

class ThreadWorker final : public Worker {
 public:
  ThreadWorker();
  ~ThreadWorker() override;
  void dispatch(std::function<void()> task) override;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

// XDG base directories. The root is `home` when given (from --home), else
// $QUIZDECK_HOME, else $HOME; with an explicit root every directory lies below
// it (root/.local/share/quizdeck, root/.cache/quizdeck), otherwise the XDG
// variables are honoured. The directories are created.
class XdgPaths final : public Paths {
 public:
  explicit XdgPaths(std::optional<std::filesystem::path> home = std::nullopt,
                    std::filesystem::path resources = {});
  std::filesystem::path documentsDir() const override { return data_ / "Documents"; }
  std::filesystem::path cachesDir() const override { return cache_; }
  std::filesystem::path dataDir() const override { return data_; }
  std::filesystem::path resourceDir() const override { return resources_; }

  // Where the resources are found: $QUIZDECK_RESOURCES, then, from the
  // executable's directory upwards, the first resources/ (a build tree) or
  // share/quizdeck/ (an installation under any prefix), then the source
  // tree this build came from.
  static std::filesystem::path findResources();
  // The organisation's configuration file: /etc/quizdeck/quizdeck.conf, or
  // $QUIZDECK_SYSTEM_CONFIG (tests point it away from this machine's).
  static std::filesystem::path systemConfigFile();
  // The user's configuration file: quizdeck/quizdeck.conf in the XDG config
  // directory, below `home` (or $QUIZDECK_HOME) when given as for the data.
  static std::filesystem::path userConfigFile(std::optional<std::filesystem::path> home);

  // The resources for the program at `executable`, by the rule above; none
  // when neither layout is found.
  static std::optional<std::filesystem::path> resourcesNear(const std::filesystem::path& executable);

 private:
  std::filesystem::path data_;
  std::filesystem::path cache_;
  std::filesystem::path resources_;
};

class SystemDevice final : public Device {
 public:
  std::string bundleName() const override { return "Quizdeck"; }
  std::string bundleVersion() const override;
  std::string shortVersionString() const override;
  bool isTablet() const override { return false; }
  bool hasCamera() const override;
  std::string model() const override;
  std::string systemName() const override { return "Linux"; }
  std::string systemVersion() const override;
  std::string ipv4Address() const override;
};

// The IPv4 address of the interface carrying the default route (read from
// /proc/net/route), else of the first non-loopback interface; "error" when
// there is none.
std::string primaryIPv4Address();

// Opens http and https addresses with xdg-open; refuses everything else.
class SystemUrlOpener final : public UrlOpener {
 public:
  bool openURL(const std::string& url) override;
};

}  // namespace quizdeck::platform::desktop
