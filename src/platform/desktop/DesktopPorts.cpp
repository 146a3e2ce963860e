/*
 * Implements the desktop platform services: a wall clock with the local UTC offset, a main loop
 * that runs posted functions and timers on whichever thread calls run, a single worker thread that
 * runs tasks in order, an XDG-style directory layout with resource lookup, device facts from uname
 * and the network interfaces, and opening web addresses through xdg-open. ThreadMainLoop shares
 * one mutex and condition variable between the posting threads and run, and it runs every callback
 * with the lock released so that callbacks may post or schedule more work. Each timer is cancelled
 * through a shared atomic flag that its returned handle clears.
 */
#include "platform/desktop/DesktopPorts.h"

#include <arpa/inet.h>
#include <ctime>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Log.h"

// posix_spawnp is given this so the child process inherits the current environment.
extern char** environ;

#ifndef QUIZDECK_VERSION
#define QUIZDECK_VERSION "1.0.0"
#endif
#ifndef QUIZDECK_BUILD_NUMBER
#define QUIZDECK_BUILD_NUMBER "100"
#endif
#ifndef QUIZDECK_SOURCE_RESOURCES
#define QUIZDECK_SOURCE_RESOURCES ""
#endif

namespace quizdeck::platform::desktop {

double SystemClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Fractional seconds are truncated before conversion; tm_gmtoff is in seconds east of UTC, so a
// zone one hour ahead yields 3600.
long SystemClock::utcOffsetAt(double secondsSince1970) const {
  const auto t = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

// The handle and the queued entry share one alive flag, and destroying the handle cancels the
// timer, so the caller must keep the returned unique_ptr for as long as the timer should fire.
class ThreadMainLoop::Handle final : public Timer {
 public:
  explicit Handle(std::shared_ptr<std::atomic<bool>> alive) : alive_(std::move(alive)) {}
  ~Handle() override { cancel(); }
  void cancel() override { alive_->store(false); }
  bool isValid() const override { return alive_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> alive_;
};

void ThreadMainLoop::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

// A negative delay is clamped to zero, and timers_ stays ordered by due time with the earliest
// entry at begin.
std::unique_ptr<Timer> ThreadMainLoop::scheduleTimer(double seconds, bool repeats, std::function<void()> fn) {
  auto alive = std::make_shared<std::atomic<bool>>(true);
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
  const auto due = std::chrono::steady_clock::now() + interval;
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(due, Entry{due, interval, repeats, std::make_shared<std::function<void()>>(std::move(fn)), alive});
  }
  cv_.notify_all();
  return std::make_unique<Handle>(alive);
}

// Posted functions always take precedence, so timers fire only once the posted queue is empty.
void ThreadMainLoop::run() {
  std::unique_lock lock(mutex_);
  quit_ = false;
  while (!quit_) {
    if (!posted_.empty()) {
      auto fn = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
      continue;
    }
    while (!timers_.empty() && !timers_.begin()->second.alive->load()) timers_.erase(timers_.begin());
    if (!timers_.empty() && timers_.begin()->first <= std::chrono::steady_clock::now()) {
      // The entry is copied before erase because erasing invalidates the reference.
      Entry e = timers_.begin()->second;
      timers_.erase(timers_.begin());
      if (e.repeats) {
        Entry next = e;
        // The next due time is based on the previous due time rather than on now, so a repeating
        // timer does not drift. For example, with a 0.5 s interval and due 10.0, the next due is
        // 10.5 even if it fired at 10.2. The 1 ms floor keeps a zero-interval repeat from firing
        // again at the same instant forever.
        next.due = e.due + std::max(e.interval, std::chrono::steady_clock::duration(std::chrono::milliseconds(1)));
        timers_.emplace(next.due, next);
      } else {
        // A one-shot timer is marked invalid before its callback runs, so isValid already reports
        // false inside the callback.
        e.alive->store(false);
      }
      lock.unlock();
      (*e.fn)();
      lock.lock();
      continue;
    }
    // With no timers the loop sleeps until work arrives. Otherwise it wakes at the earliest due
    // time or on any notify, then re-checks everything.
    if (timers_.empty())
      cv_.wait(lock, [&] { return quit_ || !posted_.empty() || !timers_.empty(); });
    else
      cv_.wait_until(lock, timers_.begin()->first);
  }
}

void ThreadMainLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
}

// Tasks run in FIFO order on one thread. The thread exits only when the queue is empty after
// stopping is set, so pending tasks are drained before the join in the destructor.
ThreadWorker::ThreadWorker()
    : thread_([this] {
        std::unique_lock lock(mutex_);
        for (;;) {
          cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
          if (tasks_.empty()) return;
          auto task = std::move(tasks_.front());
          tasks_.pop_front();
          lock.unlock();
          task();
          lock.lock();
        }
      }) {}

ThreadWorker::~ThreadWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void ThreadWorker::dispatch(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

namespace {

// An unset variable and an empty one are both treated as absent.
std::optional<std::filesystem::path> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::filesystem::path(v);
}

}  // namespace

// An explicit home, or QUIZDECK_HOME, places data and cache under that root. Otherwise the XDG
// variables are used, falling back to HOME and then to the temp directory. Failures to create a
// directory are logged, not thrown.
XdgPaths::XdgPaths(std::optional<std::filesystem::path> home, std::filesystem::path resources) {
  if (!home) home = env("QUIZDECK_HOME");
  if (home) {
    const auto root = std::filesystem::absolute(*home);
    data_ = root / ".local/share/quizdeck";
    cache_ = root / ".cache/quizdeck";
  } else {
    const auto userHome = env("HOME").value_or(std::filesystem::temp_directory_path());
    data_ = env("XDG_DATA_HOME").value_or(userHome / ".local/share") / "quizdeck";
    cache_ = env("XDG_CACHE_HOME").value_or(userHome / ".cache") / "quizdeck";
  }
  resources_ = resources.empty() ? findResources() : std::move(resources);
  std::error_code ec;
  for (const auto& dir : {data_, cache_, documentsDir()}) {
    std::filesystem::create_directories(dir, ec);
    if (ec) log::error("cannot create {}: {}", dir.string(), ec.message());
  }
  // Limits the data directory to its owner; an error here is ignored.
  std::filesystem::permissions(data_, std::filesystem::perms::owner_all, ec);
}

std::filesystem::path XdgPaths::systemConfigFile() {
  return env("QUIZDECK_SYSTEM_CONFIG").value_or("/etc/quizdeck/quizdeck.conf");
}

// Resolves home the same way as the constructor, so the config file sits alongside the data for
// the same home.
std::filesystem::path XdgPaths::userConfigFile(std::optional<std::filesystem::path> home) {
  if (!home) home = env("QUIZDECK_HOME");
  if (home) return std::filesystem::absolute(*home) / ".config/quizdeck/quizdeck.conf";
  const auto userHome = env("HOME").value_or(std::filesystem::temp_directory_path());
  return env("XDG_CONFIG_HOME").value_or(userHome / ".config") / "quizdeck/quizdeck.conf";
}

// Lookup order is the environment override, then a search upward from the running executable, then
// the build-time path.
std::filesystem::path XdgPaths::findResources() {
  if (auto dir = env("QUIZDECK_RESOURCES")) return *dir;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto found = resourcesNear(exe)) return *found;
  }
  return QUIZDECK_SOURCE_RESOURCES;
}

// Climbs from the executable's directory and stops before the root, checking the source-tree
// layout and the installed layout at each level. For example, /opt/q/bin/quizdeck checks
// /opt/q/bin and then /opt/q, where share/quizdeck matches.
std::optional<std::filesystem::path> XdgPaths::resourcesNear(const std::filesystem::path& executable) {
  std::error_code ec;
  for (auto dir = executable.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "resources/ThemeDefault.bundle", ec)) return dir / "resources";
    // Installed: <prefix>/bin/quizdeck with <prefix>/share/quizdeck.
    if (std::filesystem::exists(dir / "share/quizdeck/ThemeDefault.bundle", ec)) return dir / "share/quizdeck";
  }
  return std::nullopt;
}

std::string SystemDevice::bundleVersion() const { return QUIZDECK_BUILD_NUMBER; }
std::string SystemDevice::shortVersionString() const { return QUIZDECK_VERSION; }

// Only the first video device node is checked.
bool SystemDevice::hasCamera() const {
  std::error_code ec;
  return std::filesystem::exists("/dev/video0", ec);
}

std::string SystemDevice::model() const {
  utsname u{};
  if (::uname(&u) != 0) return "PC";
  return u.machine;
}

std::string SystemDevice::systemVersion() const {
  utsname u{};
  if (::uname(&u) != 0) return "";
  return u.release;
}

std::string SystemDevice::ipv4Address() const { return primaryIPv4Address(); }

// The first route-table row whose destination is all zero names the interface. Its non-loopback
// IPv4 address is preferred, then the first such address on any interface, and otherwise the
// literal "error".
std::string primaryIPv4Address() {
  // The interface carrying the default route: destination 00000000.
  std::string routeInterface;
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination;
    fields >> name >> destination;
    if (destination == "00000000") {
      routeInterface = name;
      break;
    }
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return "error";
  std::string routeAddress, firstAddress;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if (a->ifa_flags & IFF_LOOPBACK) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(static_cast<const void*>(a->ifa_addr));
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    // Several addresses on one interface: the last one listed wins.
    if (a->ifa_name == routeInterface) routeAddress = text;
    if (firstAddress.empty()) firstAddress = text;
  }
  ::freeifaddrs(list);
  if (!routeAddress.empty()) return routeAddress;
  if (!firstAddress.empty()) return firstAddress;
  return "error";
}

bool SystemUrlOpener::openURL(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    log::warn("refusing to open an address that is not http or https: {}", url);
    return false;
  }
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    log::warn("xdg-open could not be started for {}", url);
    return false;
  }
  // Reap it in the background so no zombie stays.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace quizdeck::platform::desktop
