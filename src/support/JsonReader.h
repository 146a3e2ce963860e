#pragma once
// The one reader of JSON text that comes from outside the process (server
// replies, paper descriptions, archived cookies, page script results).
//
// Parsed values are copied, compared and serialised recursively, so a
// document nested a hundred thousand levels deep would overflow the stack
// long after parsing succeeded. The reader refuses such a document before a
// value is built: nesting deeper than `kMaxDepth` arrays and objects is a
// parse error, as is any other malformed text. Never throws. Thread-safe.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quizdeck::support {

class JsonReader final {
 public:
  // Deepest nesting of arrays and objects a document may have (the top-level
  // container counts as one level).
  static constexpr std::size_t kMaxDepth = 256;

  // The decoded value of `text`, or a discarded value (`is_discarded()`) when
  // the text is not JSON or is nested deeper than `maxDepth`. Top-level
  // scalars ("3", "\"x\"") are accepted, as by the platform parser.
  static nlohmann::json parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

  // How deeply the arrays and objects of `text` nest, counting only brackets
  // outside strings; stops counting once `limit` is passed (returns limit+1).
  static std::size_t nestingDepth(std::string_view text, std::size_t limit);

  JsonReader() = delete;
};

}  // namespace quizdeck::support
