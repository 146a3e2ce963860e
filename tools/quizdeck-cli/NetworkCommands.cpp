// quizdeck-cli call: one signed service call through the gateway, as the
// client sends it (session key renewed first), on the desktop platform.

#include <iostream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "support/JsonReader.h"
#include "gateway/KELHTTPEngine.h"
#include "gateway/KELUserDefault.h"
#include "platform/CookieJar.h"
#include "platform/Platform.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "platform/desktop/DesktopPorts.h"
#include "platform/desktop/DesktopStores.h"

namespace quizdeck::cli {
namespace {

struct CallOptions {
  std::string gateway;
  std::string user;
  std::optional<std::string> home;
  std::vector<std::string> positional;
};

// Options and positional words may be mixed in any order, and a repeated option keeps its last
// value. Any other word, even one starting with "--", is positional. Example: "--user u1 40016 svc
// {} --gateway G" gives three positionals.
CallOptions parseCallOptions(const std::vector<std::string>& args) {
  CallOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Consumes the next word as the value by advancing the loop index, so the value is never read
    // again as an option or a positional.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--gateway") options.gateway = value();
    else if (arg == "--user") options.user = value();
    else if (arg == "--home") options.home = value();
    else options.positional.push_back(arg);
  }
  if (options.gateway.empty()) throw UsageError("--gateway URL is required");
  if (options.user.empty()) throw UsageError("--user USERID is required");
  // Exactly TARGET, SERVICE and BODY_JSON are required; a fourth word is a usage error rather than
  // being ignored.
  if (options.positional.size() != 3) throw UsageError("expected TARGET SERVICE BODY_JSON");
  return options;
}

int runCall(CommandContext& ctx) {
  const CallOptions options = parseCallOptions(ctx.args);
  // Text that fails to parse comes back discarded, which is neither an array nor an object, so it
  // meets the same error as a JSON scalar.
  const nlohmann::json payload = support::JsonReader::parse(options.positional[2]);
  if (!payload.is_array() && !payload.is_object()) throw CommandError("BODY_JSON must be a JSON array or object");

  namespace desktop = platform::desktop;
  // With no --home, nullopt is passed and XdgPaths picks its own default location.
  auto paths = std::make_shared<desktop::XdgPaths>(
      options.home ? std::optional<std::filesystem::path>(*options.home) : std::nullopt);
  auto loop = std::make_shared<desktop::ThreadMainLoop>();
  auto clock = std::make_shared<desktop::SystemClock>();
  auto jar = std::make_shared<platform::CookieJar>(clock);
  // Every port the engine may use is wired to desktop implementations and installed before any
  // engine call. The cookie jar and clock are shared, so the HTTP queue and the jar see the same
  // cookies and time.
  platform::Platform ports;
  ports.mainLoop = loop;
  ports.worker = std::make_shared<desktop::ThreadWorker>();
  ports.clock = clock;
  ports.preferences = std::make_shared<desktop::PlistPreferences>(paths->dataDir() / desktop::kPreferencesFileName);
  ports.keychain = std::make_shared<desktop::FileKeychain>(paths->dataDir() / desktop::kKeychainFileName);
  ports.notificationCenter = std::make_shared<platform::NotificationCenter>();
  ports.paths = paths;
  ports.device = std::make_shared<desktop::SystemDevice>();
  ports.urlOpener = std::make_shared<desktop::SystemUrlOpener>();
  ports.cookieJar = jar;
  ports.httpQueue = std::make_shared<desktop::CurlHttpQueue>(loop, jar);
  platform::install(ports);

  int status = 0;
  // Reports a failure from either step, records exit status 1 and stops the loop so that run()
  // returns.
  auto fail = [&](const KELRequestError& error) {
    ctx.err << error.messageCode << " " << error.message << "\n";
    status = 1;
    loop->quit();
  };
  // The work is posted to the loop, so the engine runs and its callbacks fire on the loop's thread
  // once run() starts. The by-reference captures stay valid because run() blocks until quit while
  // these locals are alive.
  loop->post([&] {
    auto& engine = KELHTTPEngine::sharedEngine();
    engine.setAppKey("tkpa5820", "40007", options.gateway, std::nullopt);
    KELUserDefault::sharedUserDefault().setUserId(options.user);
    // The service call is made only from the session-key completion, so it is always signed with a
    // freshly renewed key.
    engine.getSessionKeyWithCompletionBlock(
        [&](const std::string&) {
          engine.requestWithDestinationTarget(options.positional[0], options.positional[1], payload,
                                              KELHTTPEngine::CookedBlock([&](const KELDataBody& body) {
                                                // A reply without a payload prints "null".
                                                ctx.out << body.payload.value_or(nullptr).dump() << "\n";
                                                loop->quit();
                                              }),
                                              fail);
        },
        fail);
  });
  loop->run();
  // Uninstalls the ports after the loop ends, on success and failure alike.
  platform::uninstall();
  return status;
}

}  // namespace

// The usage string is shown in usage errors and in "call --help".
void registerNetworkCommands(CommandTable& table) {
  table.add({"call", "--gateway URL --user USERID [--home DIR] TARGET SERVICE BODY_JSON",
             "send one signed service call through the gateway and print its payload",
             "Renews the gateway session key for USERID, then sends SERVICE of TARGET (for example\n"
             "40016 qzdeck.appservice.myexam.getmyexamlistnew) with BODY_JSON as the payload, signed as\n"
             "the client signs it. Prints the reply payload as JSON; a failure prints \"code message\"\n"
             "on stderr and exits with status 1. The session key is stored in the preferences of the\n"
             "data directory (under DIR with --home).",
             runCall});
}

}  // namespace quizdeck::cli
