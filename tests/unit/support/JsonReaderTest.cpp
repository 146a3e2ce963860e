/*
 * Checks that JsonReader::parse returns a discarded value for documents nested deeper than a depth
 * limit, either kMaxDepth or one passed in. Documents within the limit still parse. Brackets
 * inside strings, and closers with no opener, do not count toward depth; malformed and empty input
 * are also discarded.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/JsonReader.h"

namespace quizdeck::support {
namespace {

// Builds levels of openers followed by as many closers; nested(2) is "[[]]".
std::string nested(std::size_t levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

// Nests objects under the key "a" around the number 1; nestedObjects(2) is {"a":{"a":1}}.
std::string nestedObjects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(levels, '}');
  return text;
}

TEST(JsonReaderTest, RefusesDocumentsNestedDeeperThanTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"flat object", R"({"a":[1,2,{"b":null}]})", true},
      {"top-level scalar", "3", true},
      {"top-level text", R"("x")", true},
      {"arrays at the limit", nested(JsonReader::kMaxDepth), true},
      {"arrays one past the limit", nested(JsonReader::kMaxDepth + 1), false},
      {"objects at the limit", nestedObjects(JsonReader::kMaxDepth), true},
      {"objects one past the limit", nestedObjects(JsonReader::kMaxDepth + 1), false},
      {"100,000 arrays", nested(100'000), false},
      {"100,000 arrays, never closed", std::string(100'000, '['), false},
      {"brackets inside a text do not nest", "[\"" + std::string(10'000, '[') + "\"]", true},
      {"escaped quote keeps the text open", "[\"\\\"" + std::string(10'000, '{') + "\"]", true},
      {"stray closers do not earn depth", std::string(1000, ']') + nested(JsonReader::kMaxDepth + 1), false},
      {"malformed", "{\"a\":", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json value = JsonReader::parse(c.text);
    EXPECT_EQ(!value.is_discarded(), c.parses);
  }
}

TEST(JsonReaderTest, ADeeperLimitCanBeAskedFor) {
  // With a limit of 2, three levels of arrays are refused while two parse.
  EXPECT_TRUE(JsonReader::parse(nested(3), 2).is_discarded());
  EXPECT_FALSE(JsonReader::parse(nested(2), 2).is_discarded());
  EXPECT_EQ(JsonReader::parse("[[1]]", 2), nlohmann::json::array({nlohmann::json::array({1})}));
}

}  // namespace
}  // namespace quizdeck::support
