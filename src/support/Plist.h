#pragma once
// Reading property lists (XML or binary) into JSON values: dictionaries
// become objects, arrays arrays, strings, booleans and numbers themselves,
// dates their seconds since 1970, data its Base64 text.

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quizdeck::support {

// Nothing when the text is not a property list.
std::optional<nlohmann::json> parsePlist(std::string_view bytes);
std::optional<nlohmann::json> readPlistFile(const std::filesystem::path& path);

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01 (UTC).
inline constexpr double kPlistEpochOffset = 978307200.0;

}  // namespace quizdeck::support
