#pragma once
// Where the organisation's servers are: one base address (scheme, host and
// port, no path) per kind of server. There are no built-in addresses: an
// installation names its servers (`--server URL`, or a configuration file
// with `--config FILE`), and until it does the application shows what is
// missing and sends nothing (not even to a local port, where any program
// could listen for the remembered password).
//
// Plain http carries the password, the session key and the identity cookies
// in the clear, so a base may use it only for this machine (loopback: the
// sandbox) unless the configuration says "allowInsecureHttp": true; the
// sign-on screen then says so.
//
// The configuration is built in one place, ServerConfig::load(): each source
// is laid over the previous one (the organisation's file, the user's file,
// a file given with `--config`, then `--server`), so a later source changes
// only what it names. A file is one JSON object of the keys below; a file
// that is not one, an unknown key, or a value of the wrong kind stops the
// program with the file, the line and the key, never with a silent default.
// One current configuration per process (current()); it returns to the
// empty one whenever a platform is installed, so tests start clean. Main
// thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quizdeck {

struct ServerConfig {
  std::string ssoBase;         // sign-on server: /cas/login
  std::string gatewayBase;     // gateway: session keys, services, /external-session/40007
  std::string portalBase;      // mobile portal: /maintain_notice.json, analytics
  std::string userPortalBase;  // user portal: photos
  std::string autoUpdateBase;  // auto-update server: /Check/<app id>/<iphone|ipad>
  // Plain http to hosts other than this machine is allowed (and announced).
  bool allowInsecureHttp = false;

  // The key names of a configuration file (a JSON object): "server" sets
  // every base at once, the five base keys set one each, "allowInsecureHttp"
  // is true or false.
  static constexpr const char* kServerKey = "server";
  static constexpr const char* kAllowInsecureHttpKey = "allowInsecureHttp";

  // Every base at one address.
  static ServerConfig allAt(const std::string& base);
  // Lays the keys present in `json` over this configuration ("server" first,
  // then the single bases, then "allowInsecureHttp"). False, with the reason
  // in `error`, the key at fault in `key` (empty when the whole value is at
  // fault) and nothing changed, when `json` is not an object, a key is not
  // one of the above, a key has the wrong type, or a base is not an http or
  // https address.
  bool apply(const nlohmann::json& json, std::string* error = nullptr, std::string* key = nullptr);
  // A fresh configuration from one JSON object (see apply()).
  static std::optional<ServerConfig> fromJson(const nlohmann::json& json, std::string* error = nullptr);

  // The sources of the configuration. They are laid on in this order:
  // `standardFiles` (the organisation's, then the user's; one that does not
  // exist is skipped), `files` (`--config FILE`; each must exist), `server`.
  struct Sources {
    std::vector<std::filesystem::path> files;          // configuration files (`--config FILE`)
    std::optional<std::string> server;                 // `--server URL`: every base
    std::vector<std::filesystem::path> standardFiles;  // the files read at every start
  };
  // The configuration the sources give. None, with the reason in `error`,
  // when a file cannot be read or is not a configuration ("FILE:LINE: KEY:
  // what is wrong"), or the server address is not http or https. Sources
  // that name nothing leave the configuration empty (see problems()).
  static std::optional<ServerConfig> load(const Sources& sources, std::string* error = nullptr);
  // Lays the configuration file `text` (read from `file`, which names it in
  // errors) over this one; as apply(), with the error "FILE:LINE: KEY: what
  // is wrong".
  bool applyFile(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr);

  // Why this configuration cannot be used, in Chinese: one line for the bases
  // not set (or that none is), one per plain http address of another machine
  // without "allowInsecureHttp"; empty when it can be used.
  std::vector<std::string> problems() const;
  bool isUsable() const { return problems().empty(); }
  // Whether some base is plain http to a host that is not this machine (only
  // usable with allowInsecureHttp).
  bool usesPlainHttpOffThisMachine() const;

  // The sign-on form: <ssoBase>/cas/login.
  std::string loginUrl() const;
  // The gateway's session page of this application: <gatewayBase>/external-session/40007.
  std::string loadingUrl() const;
  // <base> and <path> joined with exactly one "/".
  static std::string join(const std::string& base, const std::string& path);
  // Whether `url` is an http or https address with a host.
  static bool isWebAddress(const std::string& url);
  // Whether `url` is plain http to a host other than this machine
  // (localhost, 127.0.0.0/8, ::1).
  static bool isPlainHttpOffThisMachine(const std::string& url);

  static const ServerConfig& current();
  static void use(ServerConfig config);

  friend bool operator==(const ServerConfig&, const ServerConfig&) = default;
};

}  // namespace quizdeck
