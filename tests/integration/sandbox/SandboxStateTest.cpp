// The sandbox's state under many writers at once (as when many candidates
// submit together): a change is in the state file by the time its write
// returns, whichever writer's save carried it, and a restart finds them all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "SandboxState.h"

namespace {

using nlohmann::json;
using quizdeck::sandbox::SandboxCatalog;
using quizdeck::sandbox::SandboxState;

json readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str(), nullptr, false);
}

TEST(SandboxStateTest, EveryConcurrentChangeIsSavedBeforeItsWriteReturns) {
  constexpr int kWriters = 8;
  constexpr int kChangesEach = 40;
  const std::string path = ::testing::TempDir() + "quizdeck-sandbox-state-" + std::to_string(getpid()) + ".json";
  std::remove(path.c_str());
  {
    SandboxState state(SandboxCatalog{}, path);
    std::atomic<int> unsaved{0};
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; i < kChangesEach; ++i) {
          const std::string key = std::to_string(w) + "-" + std::to_string(i);
          // Half the writes hand back a value, half do not: both wait for the save.
          if (i % 2 == 0) {
            const std::string echoed = state.write([&](json& data, json&) {
              data["submissions"][key] = i;
              return key;
            });
            if (echoed != key) ++wrongResults;
          } else {
            state.write([&](json& data, json&) { data["submissions"][key] = i; });
          }
          const json onDisk = readFile(path);
          if (onDisk.is_discarded() || !onDisk.contains("submissions") || !onDisk["submissions"].contains(key)) {
            ++unsaved;
          }
        }
      });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(unsaved.load(), 0);
    EXPECT_EQ(wrongResults.load(), 0);
  }

  SandboxState restarted(SandboxCatalog{}, path);
  restarted.read([&](const json& data, const json&) {
    ASSERT_TRUE(data.contains("submissions"));
    EXPECT_EQ(data["submissions"].size(), static_cast<size_t>(kWriters * kChangesEach));
  });
  std::remove(path.c_str());
  std::remove((path + ".tmp").c_str());
}

}  // namespace
