/*
 * Checks ServerConfig, which holds the base addresses the client uses and whether plain http may
 * leave this machine. load lays its sources on in order. Standard files come first and are skipped
 * when missing, then given files, which must exist, then the server address, which moves every
 * base. applyFile and apply change only the keys they name and leave the config untouched on any
 * error, reporting the file, line and key. isUsable and problems decide whether a config can be
 * used, and nothing is built in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/ServerConfig.h"
#include "platform/headless/HeadlessPorts.h"

namespace quizdeck {
namespace {

// A default config has no address at all, so it is unusable with a single message.
TEST(ServerConfigTest, NothingIsBuiltIn) {
  const ServerConfig none;
  for (const std::string* base : {&none.ssoBase, &none.gatewayBase, &none.portalBase, &none.userPortalBase,
                                  &none.autoUpdateBase})
    EXPECT_TRUE(base->empty());
  EXPECT_FALSE(none.isUsable());
  EXPECT_EQ(none.problems(), std::vector<std::string>{"没有配置任何服务器地址"});
  // allAt sets every base to one address. After two are cleared, the one problem must name both
  // and none of the others.
  ServerConfig partial = ServerConfig::allAt("https://exam.example.org");
  partial.portalBase.clear();
  partial.autoUpdateBase.clear();
  ASSERT_EQ(partial.problems().size(), 1u);
  EXPECT_NE(partial.problems()[0].find("portalBase"), std::string::npos);
  EXPECT_NE(partial.problems()[0].find("autoUpdateBase"), std::string::npos);
  EXPECT_EQ(partial.problems()[0].find("ssoBase"), std::string::npos);
  // With no sources load still succeeds, giving the empty and unusable config.
  const auto loaded = ServerConfig::load({});
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->isUsable());
}

// Which configurations can be used: plain http only for this machine unless
// "allowInsecureHttp" says otherwise; the sign-on screen warns when it does.
TEST(ServerConfigTest, PlainHttpReachesOnlyThisMachineUnlessAllowed) {
  struct Case {
    const char* base;
    bool allowInsecure;
    bool usable;
    bool warns;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8765", false, true, false},  {"http://127.9.0.1", false, true, false},
      {"http://localhost:1", false, true, false},     {"http://[::1]:8765", false, true, false},
      {"https://exam.example.org", false, true, false}, {"https://10.0.0.5", false, true, false},
      {"http://exam.example.org", false, false, true}, {"http://10.0.0.5:8765", false, false, true},
      {"http://127.0.0.1.evil.example", false, false, true}, {"http://localhost.evil.example", false, false, true},
      {"HTTP://Exam.Example.org", false, false, true}, {"http://exam.example.org", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ServerConfig config = ServerConfig::allAt(c.base);
    config.allowInsecureHttp = c.allowInsecure;
    // On a mismatch the problems are printed to show why the config was judged as it was.
    EXPECT_EQ(config.isUsable(), c.usable) << ::testing::PrintToString(config.problems());
    EXPECT_EQ(config.usesPlainHttpOffThisMachine(), c.warns);
  }
  // One plain base among secure ones is enough to refuse.
  ServerConfig mixed = ServerConfig::allAt("https://exam.example.org");
  // A single plain http base among https ones: the problem names that base and the flag that would
  // allow it.
  mixed.portalBase = "http://portal.example.org";
  ASSERT_EQ(mixed.problems().size(), 1u);
  EXPECT_NE(mixed.problems()[0].find("portalBase"), std::string::npos);
  EXPECT_NE(mixed.problems()[0].find("allowInsecureHttp"), std::string::npos);
}

TEST(ServerConfigTest, FilesAreLaidOnInOrderThenTheServerFlag) {
  platform::headless::TempPaths dir;
  auto write = [&](const char* name, const nlohmann::json& json) {
    const auto path = dir.root() / name;
    std::ofstream(path) << json.dump();
    return path;
  };
  // server in a file sets every base, and its trailing slash is removed, as ssoBase shows.
  const auto system = write("system.conf", {{"server", "https://exam.example.org/"}, {"allowInsecureHttp", true}});
  const auto user = write("user.conf", {{"portalBase", "https://portal.example.org"}});
  // The first list here holds files that have to exist, given in the order they are laid on, so
  // user.conf overrides system.conf.
  auto config = ServerConfig::load({{system, user}, std::nullopt, {}});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ssoBase, "https://exam.example.org");
  EXPECT_EQ(config->portalBase, "https://portal.example.org");
  EXPECT_TRUE(config->allowInsecureHttp);
  EXPECT_TRUE(config->isUsable());
  // Both addresses are built from exam.example.org plus fixed paths.
  EXPECT_EQ(config->loginUrl(), "https://exam.example.org/cas/login");
  EXPECT_EQ(config->loadingUrl(), "https://exam.example.org/external-session/40007");

  // --server moves every base, and keeps what the files allowed.
  config = ServerConfig::load({{system, user}, std::string("http://10.1.2.3:8765"), {}});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->portalBase, "http://10.1.2.3:8765");
  EXPECT_TRUE(config->isUsable());
  config = ServerConfig::load({{}, std::string("http://10.1.2.3:8765"), {}});
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->isUsable()) << "plain http to another machine needs the file's word";

  std::string error;
  // A missing file in the required list fails, and the error names the file.
  EXPECT_FALSE(ServerConfig::load({{dir.root() / "missing.conf"}, std::nullopt, {}}, &error));
  EXPECT_NE(error.find("missing.conf"), std::string::npos);
  // An ftp address is refused, and the error names the key.
  EXPECT_FALSE(ServerConfig::load({{write("bad.conf", {{"ssoBase", "ftp://x"}})}, std::nullopt, {}}, &error));
  EXPECT_NE(error.find("ssoBase"), std::string::npos);
  // A server address without a scheme is refused.
  EXPECT_FALSE(ServerConfig::load({{}, std::string("exam.example.org"), {}}, &error));
}

// The organisation's file, the user's, a --config file and --server, each
// changing only what it names; a standard file that is not there is skipped,
// a --config file that is not there is an error.
TEST(ServerConfigTest, TheOrganisationsFileThenTheUsersThenTheCommandLine) {
  platform::headless::TempPaths dir;
  auto write = [&](const char* name, const std::string& text) {
    const auto path = dir.root() / name;
    std::ofstream(path) << text;
    return path;
  };
  const auto system = write("etc.conf", R"({"server": "https://exam.example.org", "allowInsecureHttp": false})");
  const auto user = write("user.conf", R"({"gatewayBase": "https://gw.example.org"})");
  const auto given = write("given.conf", R"({"portalBase": "https://portal.example.org"})");
  const auto absent = dir.root() / "absent.conf";

  ServerConfig::Sources sources;
  // absent.conf among the standard files is skipped, and given.conf is laid on last, adding
  // portalBase.
  sources.standardFiles = {system, absent, user};
  sources.files = {given};
  auto config = ServerConfig::load(sources);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ssoBase, "https://exam.example.org");
  EXPECT_EQ(config->gatewayBase, "https://gw.example.org");
  EXPECT_EQ(config->portalBase, "https://portal.example.org");
  EXPECT_TRUE(config->isUsable());

  // The server address overrides the bases every file set.
  sources.server = "http://127.0.0.1:8765";
  config = ServerConfig::load(sources);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->gatewayBase, "http://127.0.0.1:8765");
  EXPECT_EQ(config->portalBase, "http://127.0.0.1:8765");

  sources.files = {absent};
  std::string error;
  EXPECT_FALSE(ServerConfig::load(sources, &error));
  // A missing given file fails with exactly this message.
  EXPECT_EQ(error, "cannot read " + absent.string());
  // A path that exists but is a directory also fails.
  sources.files = {dir.root()};
  EXPECT_FALSE(ServerConfig::load(sources, &error)) << "a directory is not a file";
}

// A mistake in a file stops the start with the file, the line and the key.
TEST(ServerConfigTest, MistakesNameTheFileTheLineAndTheKey) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"{\n  \"ssoBase\": \"https://a.example.org\",\n  \"gatewayBase\" \"https://b.example.org\"\n}\n",
       "quizdeck.conf:3: not JSON here"},
      {"{\n\n  \"server\": \"https://a.example.org\",\n  \"allowInsecureHttp\": \"yes\"\n}",
       "quizdeck.conf:4: allowInsecureHttp is not true or false"},
      {"{\n  \"server\": \"https://a.example.org\",\n  \"gatewayBse\": \"https://b.example.org\"\n}",
       "quizdeck.conf:3: gatewayBse is not a key of the configuration"},
      {"{\"note\": {\"ssoBase\": 1},\n \"ssoBase\": \"ftp://a.example.org\"}",
       "quizdeck.conf:1: note is not a key"},
      {"{\"portalBase\": \"https://p.example.org\",\n\"ssoBase\":\n  \"ftp://a.example.org\"}",
       "quizdeck.conf:2: ssoBase is not an http or https address"},
      {"[\"https://a.example.org\"]", "quizdeck.conf:1: not a JSON object"},
      {"", "quizdeck.conf:1: not JSON here"},
      {"# a comment\n{}", "quizdeck.conf:1: not JSON here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ServerConfig config = ServerConfig::allAt("https://before.example.org");
    // Copy kept so a failed applyFile can be shown to change nothing.
    const ServerConfig before = config;
    std::string error;
    EXPECT_FALSE(config.applyFile("/etc/quizdeck/quizdeck.conf", c.text, &error));
    // rfind at position 0 checks that the error starts with the directory and the expected text;
    // more may follow.
    EXPECT_EQ(error.rfind(std::string("/etc/quizdeck/") + c.error, 0), 0u) << error;
    EXPECT_EQ(config, before);
  }
}

TEST(ServerConfigTest, ApplyChangesOnlyWhatItNamesAndNothingOnError) {
  ServerConfig config = ServerConfig::allAt("https://a.example.org");
  // apply changes only gatewayBase; ssoBase keeps the address from allAt.
  EXPECT_TRUE(config.apply({{"gatewayBase", "https://gw.example.org"}}));
  EXPECT_EQ(config.gatewayBase, "https://gw.example.org");
  EXPECT_EQ(config.ssoBase, "https://a.example.org");
  const ServerConfig before = config;
  // Bad inputs are a non-object, a number for a base, a server without scheme, a text for the flag
  // and a key in the wrong case. The last pairs a good key with a bad one, and even the good key
  // must not be applied.
  for (const nlohmann::json& bad :
       {nlohmann::json::array(), nlohmann::json{{"ssoBase", 5}}, nlohmann::json{{"server", "x"}},
        nlohmann::json{{"allowInsecureHttp", "yes"}}, nlohmann::json{{"gatewaybase", "https://gw.example.org"}},
        nlohmann::json{{"gatewayBase", "https://ok.example.org"}, {"portalBase", "javascript:x"}}}) {
    SCOPED_TRACE(bad.dump());
    std::string error;
    EXPECT_FALSE(config.apply(bad, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(config, before);
  }
  // join drops the doubled slash between base and path, and adds one when neither side has it.
  EXPECT_EQ(ServerConfig::join("http://p/", "/maintain_notice.json"), "http://p/maintain_notice.json");
  EXPECT_EQ(ServerConfig::join("http://p", "x"), "http://p/x");
}

}  // namespace
}  // namespace quizdeck
