// The plain servers: maintenance notice, upgrade check, paper packages and
// user photos.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Modules.h"
#include "PaperStore.h"
#include "SandboxState.h"

namespace quizdeck::sandbox {

namespace {

// Allows 1 to 128 characters of letters, digits, '-', '_' and '.', not starting with '.'. With no
// '/' allowed, the joined name is a single entry of the photos directory.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name.size() <= 128 && name[0] != '.' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
         });
}

// Chooses by the text after the last '.', compared case-sensitively: "a.jpeg" is image/jpeg, while
// "a.PNG" and "README" fall back to application/octet-stream.
const char* imageType(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

void registerStaticFiles(SandboxContext& context) {
  context.server.Get("/maintain_notice.json", [&context](const httplib::Request&, httplib::Response& response) {
    // The maintenance setting is passed on as stored, and is false when the config has none.
    const auto value = context.state.read([](const nlohmann::json&, const nlohmann::json& config) {
      return config.value("maintenance", nlohmann::json(false));
    });
    replyJson(response, {{"40007", value}});
  });

  // Upgrade check: /Check/<appId>/<iphone|ipad>.
  context.server.Get(R"(/Check/([^/]+)/([^/]+))", [&context](const httplib::Request& request,
                                                          httplib::Response& response) {
    const std::string appId = request.matches[1];
    const std::string kind = request.matches[2];
    if (kind != "iphone" && kind != "ipad") {
      replyJson(response, {{"error", "unknown device kind"}}, 404);
      return;
    }
    // In the default reply, appID is the numeric prefix of the path id (0 if there is none), and
    // type is 2 for ipad and 1 for iphone.
    nlohmann::json reply = {
        {"active", 1},
        {"appID", std::atoll(appId.c_str())},
        {"code", "100"},
        {"description", "修复已知问题，提升稳定性"},
        {"type", kind == "ipad" ? 2 : 1},
        {"url", requestBaseUrl(request) + "/Check/" + appId + "/" + kind + "/manifest.plist"},
        {"enforce", 0},
    };
    const auto upgrade = context.state.read([](const nlohmann::json&, const nlohmann::json& config) {
      return config.value("upgrade", nlohmann::json::object());
    });
    // Each key of the configured upgrade object overrides or adds to the defaults, so
    // {"enforce":1} turns enforce on; a non-object value is ignored.
    if (upgrade.is_object()) {
      for (const auto& [key, value] : upgrade.items()) reply[key] = value;
    }
    replyJson(response, reply);
  });

  context.server.Get(R"(/papers/([^/]+)\.zip)", [&context](const httplib::Request& request,
                                                          httplib::Response& response) {
    const std::string paperId = request.matches[1];
    // The id is checked before the store is asked, so an invalid id and an unknown one give the
    // same 404.
    const auto package = PaperStore::isValidPaperId(paperId) ? context.papers.package(paperId) : nullptr;
    if (!package) {
      response.status = 404;
      response.set_content("no such paper", "text/plain; charset=utf-8");
      return;
    }
    response.set_content(*package, "application/zip");
  });

  context.server.Get(R"(/photos/([^/]+))", [&context](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    std::ifstream in;
    // A rejected name never opens a file and gets the same 404 as a missing photo. A found file is
    // read whole into memory.
    if (isPlainFileName(name)) in.open(std::filesystem::path(context.dataDir) / "photos" / name, std::ios::binary);
    if (!in.is_open()) {
      response.status = 404;
      response.set_content("no such photo", "text/plain; charset=utf-8");
      return;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    response.set_content(bytes.str(), imageType(name));
  });
}

}  // namespace quizdeck::sandbox
