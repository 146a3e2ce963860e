/*
 * Builds, checks and holds the process's server configuration. load lays each source in order onto
 * one ServerConfig through applyFile. applyFile finds the byte where JSON syntax breaks, parses
 * the text, and maps a rejected key back to its line. apply validates every key before copying
 * into a scratch value, so a failure leaves the target unchanged. kBases ties each JSON key to its
 * member and label and drives allAt, apply, problems and the plain-http check. current and use
 * read and replace the one shared instance.
 */
#include "core/ServerConfig.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/SharedInstance.h"
#include "support/JsonReader.h"
#include "support/WebAddress.h"

namespace quizdeck {

namespace {

// The one configuration that current() reads and use() replaces.
platform::SharedInstance<ServerConfig> shared;

struct BaseField {
  const char* key;
  // A pointer to member, so a single loop over kBases can read or set any of the five bases of a
  // given ServerConfig.
  std::string ServerConfig::*field;
  const char* what;  // for the unconfigured page
};

// The order matters: apply sets the single bases in this order after "server", and both problems()
// and the unknown-key message list keys in this order.
constexpr BaseField kBases[] = {
    {"ssoBase", &ServerConfig::ssoBase, "统一登录服务器"},
    {"gatewayBase", &ServerConfig::gatewayBase, "网关服务器"},
    {"portalBase", &ServerConfig::portalBase, "门户服务器（维护公告）"},
    {"userPortalBase", &ServerConfig::userPortalBase, "用户门户（头像）"},
    {"autoUpdateBase", &ServerConfig::autoUpdateBase, "版本更新服务器"},
};

std::string trimmedBase(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// The 1-based line of byte `offset` of `text`.
int lineAt(std::string_view text, std::size_t offset) {
  // Clamped so an offset past the end counts the whole text instead of reading beyond it.
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Where `text` stops being JSON (a byte offset); none when it is JSON.
std::optional<std::size_t> syntaxErrorAt(std::string_view text) {
  // A SAX handler that accepts every event and records only the position of the first parse error;
  // returning false from parse_error stops the parse there.
  struct Finder final : nlohmann::json_sax<nlohmann::json> {
    std::optional<std::size_t> at;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
      at = position;
      return false;
    }
  } finder;
  // Only the syntax is checked here; no value is built.
  nlohmann::json::sax_parse(text, &finder);
  // The parser counts the byte it stopped at from 1.
  if (finder.at && *finder.at > 0) return *finder.at - 1;
  return finder.at;
}

// The line on which the top-level object of `text` (valid JSON) names
// `key`; 1 when it is not found as written (a key spelt with escapes).
int lineOfKey(std::string_view text, const std::string& key) {
  // A scanner, not a parser: it counts lines and bracket depth, and it skips over each string so
  // that brackets or quotes inside strings do not count.
  int depth = 0;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == '"') {
      const int startLine = line;
      std::size_t end = i + 1;
      for (; end < text.size() && text[end] != '"'; ++end) {
        // A backslash skips the character after it, so an escaped quote does not end the string.
        if (text[end] == '\\') ++end;
      }
      std::size_t after = end + 1;
      while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
      // Depth 1 is inside the top-level object. A string counts as a key only when a colon follows
      // it after white space, so a value equal to the key is not mistaken for it.
      if (depth == 1 && after < text.size() && text[after] == ':' && text.substr(i + 1, end - i - 1) == key) {
        return startLine;
      }
      // Resume at the closing quote; the loop's ++i then steps past it.
      i = end;
    }
  }
  return 1;
}

}  // namespace

ServerConfig ServerConfig::allAt(const std::string& base) {
  ServerConfig config;
  for (const auto& b : kBases) config.*b.field = trimmedBase(base);
  return config;
}

bool ServerConfig::isWebAddress(const std::string& url) {
  const auto address = support::WebAddress::parse(url);
  return address && (address->scheme == "http" || address->scheme == "https");
}

bool ServerConfig::isPlainHttpOffThisMachine(const std::string& url) {
  const auto address = support::WebAddress::parse(url);
  return address && address->scheme == "http" && !address->isLoopback();
}

bool ServerConfig::apply(const nlohmann::json& json, std::string* error, std::string* key) {
  auto fail = [&](const std::string& at, const std::string& reason) {
    // Example: key "portalBase" with reason "is not an http or https address" gives "portalBase is
    // not an http or https address"; an empty key leaves the reason as it is.
    if (error) *error = at.empty() ? reason : at + " " + reason;
    if (key) *key = at;
    return false;
  };
  if (!json.is_object()) return fail("", "not a JSON object");
  // A mistyped key would otherwise leave its server unset without a word.
  for (const auto& [name, value] : json.items()) {
    const bool known = name == kServerKey || name == kAllowInsecureHttpKey ||
                       std::any_of(std::begin(kBases), std::end(kBases), [&](const BaseField& b) { return name == b.key; });
    if (!known) {
      std::string keys = std::string(kServerKey);
      for (const auto& b : kBases) keys += std::string(", ") + b.key;
      return fail(name, "is not a key of the configuration (" + keys + ", " + kAllowInsecureHttpKey + ")");
    }
  }
  // Changes go to a copy that is assigned to *this only at the end, so a failure part way through
  // leaves this configuration as it was.
  ServerConfig next = *this;
  auto base = [&](const char* name, std::string* out) {
    const auto it = json.find(name);
    // An absent key is not an error and leaves `out` untouched; this is how a later source changes
    // only what it names.
    if (it == json.end()) return true;
    if (!it->is_string() || !isWebAddress(it->get<std::string>())) return false;
    *out = trimmedBase(it->get<std::string>());
    return true;
  };
  std::string all;
  if (!base(kServerKey, &all)) return fail(kServerKey, "is not an http or https address");
  if (!all.empty()) {
    const bool insecure = next.allowInsecureHttp;
    next = allAt(all);
    next.allowInsecureHttp = insecure;
  }
  for (const auto& b : kBases) {
    if (!base(b.key, &(next.*b.field))) return fail(b.key, "is not an http or https address");
  }
  if (const auto it = json.find(kAllowInsecureHttpKey); it != json.end()) {
    if (!it->is_boolean()) return fail(kAllowInsecureHttpKey, "is not true or false");
    next.allowInsecureHttp = it->get<bool>();
  }
  *this = std::move(next);
  return true;
}

bool ServerConfig::applyFile(const std::filesystem::path& file, std::string_view text, std::string* error) {
  auto fail = [&](int line, const std::string& reason) {
    if (error) *error = file.string() + ":" + std::to_string(line) + ": " + reason;
    return false;
  };
  // The syntax check runs first, so a broken file reports the line where it stops being JSON.
  if (const auto at = syntaxErrorAt(text)) return fail(lineAt(text, *at), "not JSON here (the file is one JSON object)");
  const nlohmann::json json = support::JsonReader::parse(text);
  if (json.is_discarded()) return fail(1, "nested too deeply");
  std::string reason;
  std::string key;
  if (apply(json, &reason, &key)) return true;
  return fail(key.empty() ? 1 : lineOfKey(text, key), reason);
}

std::optional<ServerConfig> ServerConfig::fromJson(const nlohmann::json& json, std::string* error) {
  ServerConfig config;
  // Only `error` is passed, so the failing key appears only inside the message.
  if (!config.apply(json, error)) return std::nullopt;
  return config;
}

std::optional<ServerConfig> ServerConfig::load(const Sources& sources, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::optional<ServerConfig> {
    if (error) *error = reason;
    return std::nullopt;
  };
  ServerConfig config;
  // A standard file that does not exist is skipped. When existence cannot be determined (ec is
  // set), it falls through to the read, which reports the failure.
  auto layFile = [&](const std::filesystem::path& file, bool mayBeAbsent) {
    std::error_code ec;
    if (mayBeAbsent && !std::filesystem::exists(file, ec) && !ec) return true;
    std::ifstream in(file, std::ios::binary);
    // A directory is rejected as unreadable, like a file that will not open.
    if (!in || std::filesystem::is_directory(file, ec)) {
      if (error) *error = "cannot read " + file.string();
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return config.applyFile(file, text.str(), error);
  };
  // Standard files come first, then the --config files. Each applyFile lays onto the same
  // `config`, and the first failing file stops the load with its own message.
  for (const auto& file : sources.standardFiles)
    if (!layFile(file, true)) return std::nullopt;
  for (const auto& file : sources.files)
    if (!layFile(file, false)) return std::nullopt;
  // --server replaces every base set by the files but keeps their allowInsecureHttp.
  if (sources.server) {
    if (!isWebAddress(*sources.server)) return fail("--server needs an http or https address");
    const bool insecure = config.allowInsecureHttp;
    config = allAt(*sources.server);
    config.allowInsecureHttp = insecure;
  }
  return config;
}

std::vector<std::string> ServerConfig::problems() const {
  std::vector<std::string> out;
  std::string missing;
  int missingCount = 0;
  // Plain http addresses of other machines, each with the keys that name it.
  std::vector<std::pair<std::string, std::string>> plain;
  for (const auto& b : kBases) {
    const std::string& value = this->*b.field;
    if (value.empty()) {
      // Missing bases are joined into one line, each given as its label followed by its key.
      missing += std::string(missing.empty() ? "" : "、") + b.what + "（" + b.key + "）";
      ++missingCount;
    } else if (!allowInsecureHttp && isPlainHttpOffThisMachine(value)) {
      auto it = std::find_if(plain.begin(), plain.end(), [&](const auto& entry) { return entry.first == value; });
      if (it == plain.end()) {
        plain.emplace_back(value, b.key);
      } else {
        it->second += std::string("、") + b.key;
      }
    }
  }
  // When all five bases are missing, one general line replaces the list.
  if (missingCount == static_cast<int>(std::size(kBases))) {
    out.emplace_back("没有配置任何服务器地址");
  } else if (missingCount > 0) {
    out.push_back("未设置" + missing);
  }
  for (const auto& [address, keys] : plain) {
    out.push_back(address + "（" + keys + "）以明文 http 连接其他机器，密码和会话密钥会被明文传送；请改用 https，" +
                  "或在配置文件中明确设置 \"" + kAllowInsecureHttpKey + "\": true");
  }
  return out;
}

bool ServerConfig::usesPlainHttpOffThisMachine() const {
  // Unlike problems(), this check ignores allowInsecureHttp.
  for (const auto& b : kBases)
    if (isPlainHttpOffThisMachine(this->*b.field)) return true;
  return false;
}

std::string ServerConfig::join(const std::string& base, const std::string& path) {
  std::string joined = base;
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  if (path.empty() || path.front() != '/') joined += '/';
  return joined + path;
}

std::string ServerConfig::loginUrl() const { return join(ssoBase, "/cas/login"); }
std::string ServerConfig::loadingUrl() const { return join(gatewayBase, "/external-session/40007"); }

const ServerConfig& ServerConfig::current() { return shared.get(); }

void ServerConfig::use(ServerConfig config) {
  // Assigns into the shared value in place, so references already returned by current() see the
  // new configuration.
  shared.get() = std::move(config);
}

}  // namespace quizdeck
