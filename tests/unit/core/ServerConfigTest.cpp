#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/ServerConfig.h"

namespace quizdeck {
namespace {

TEST(ServerConfigTest, FromJsonAndJoin) {
  const auto config = ServerConfig::fromJson({{"ssoBase", "https://sso.example.org"}, {"portalBase", "http://p/"}});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ssoBase, "https://sso.example.org");
  EXPECT_EQ(config->gatewayBase, ServerConfig::kSandboxBase);
  EXPECT_EQ(ServerConfig::join(config->portalBase, "/maintain_notice.json"), "http://p/maintain_notice.json");
  EXPECT_EQ(ServerConfig::join("http://p", "x"), "http://p/x");
  EXPECT_FALSE(ServerConfig::fromJson({{"ssoBase", 5}}));
  EXPECT_FALSE(ServerConfig::fromJson(nlohmann::json::array()));
  EXPECT_EQ(ServerConfig::allAt("http://h:1").autoUpdateBase, "http://h:1");
}

}  // namespace
}  // namespace quizdeck
