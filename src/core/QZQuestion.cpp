/*
 * Holds one question's fields through OAKEntity's property table and builds the upload form that
 * the submit call sends. dictionary() parses the stored answer as a JSON object and keeps its text
 * values. It orders them by their encoded text, decodes each from Base64, and drops any value that
 * is not valid UTF-8 before joining the rest. isValidUtf8 is the check behind that last step.
 */
#include "core/QZQuestion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "support/Base64.h"
#include "support/JsonReader.h"
#include "support/Log.h"
#include "support/NaturalOrder.h"

namespace quizdeck {
namespace {

using json = nlohmann::json;

// Accepts only sequences of one to four bytes: five- and six-byte lead bytes, and continuation
// bytes (0x80–0xBF) in lead position, fail.
bool isValidUtf8(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      point = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte must lie inside the text. A three-byte lead at i = 4 in a
    // six-byte text needs indices 5 and 6; 4 + 2 >= 6, so it fails.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      point = (point << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, which is below the two-byte minimum 0x80, so it is
    // rejected.
    if (point < kMinimum[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

QZQuestion QZQuestion::fromJson(const json& dictionary) {
  QZQuestion question;
  question.initWithDictionary(dictionary);
  return question;
}

json QZQuestion::dictionary() const {
  std::string uploaded;
  const std::string text = answer.value_or("");
  const json parsed = support::JsonReader::parse(text);
  if (parsed.is_object()) {
    std::vector<std::pair<std::string, std::string>> entries;  // key, Base64 value
    for (const auto& [key, value] : parsed.items()) {
      if (!value.is_string()) {
        log::debug("answer of question {} skips key {}: value is not text", testid.value_or(""), key);
        continue;
      }
      entries.emplace_back(key, value.get<std::string>());
    }
    // Sorted by the Base64 value, not by the key or the decoded text. The sort is stable, so equal
    // values keep the parsed object's key order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return support::naturalCompare(a.second, b.second) < 0;
    });
    std::vector<std::string> decoded;
    for (const auto& [key, value] : entries) {
      auto plain = support::base64DecodeToString(value);
      if (!plain || !isValidUtf8(*plain)) {
        log::debug("answer of question {} skips key {}: value is not Base64 of UTF-8 text", testid.value_or(""), key);
        continue;
      }
      decoded.push_back(std::move(*plain));
    }
    // Decoded "A" and "C" give "A,C" for a "text" question and "AC" otherwise; an absent type
    // counts as another type.
    const std::string separator = type == "text" ? "," : "";
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      if (i > 0) uploaded += separator;
      uploaded += decoded[i];
    }
  } else if (!text.empty()) {
    log::debug("answer of question {} is not a JSON object", testid.value_or(""));
  }
  return json{{"testid", jsonOf(testid)}, {"score", jsonOf(score)}, {"answer", uploaded}};
}

const OAKEntity::PropertyTable& QZQuestion::properties() const {
  static const PropertyTable table = {
      textProperty("testid", &QZQuestion::testid),   textProperty("sequence", &QZQuestion::sequence),
      textProperty("correct", &QZQuestion::correct), textProperty("type", &QZQuestion::type),
      textProperty("score", &QZQuestion::score),     textProperty("answer", &QZQuestion::answer),
  };
  return table;
}

}  // namespace quizdeck
