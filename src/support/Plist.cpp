/*
 * Converts a property list, given as bytes or as a file, into a JSON value. parsePlist has
 * libplist build a node tree, then toJson walks that tree recursively and copies each node into
 * JSON, freeing the strings, keys, data buffers and iterator that libplist hands back. The tree
 * itself is freed by a unique_ptr once the conversion returns.
 */
#include "support/Plist.h"

#include <cstdlib>
#include <memory>

#include <plist/plist.h>

#include "support/Base64.h"
#include "support/FileUtil.h"

namespace quizdeck::support {
namespace {

// Deleter that lets a unique_ptr release a whole libplist tree through its root node.
struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};

nlohmann::json toJson(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      nlohmann::json out = nlohmann::json::object();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        // A null key marks the end of the dictionary; each key is freed after its value has been
        // copied under it, and the iterator after the loop.
        if (!key) break;
        out[key] = toJson(value);
        std::free(key);
      }
      std::free(it);
      return out;
    }
    case PLIST_ARRAY: {
      nlohmann::json out = nlohmann::json::array();
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) out.push_back(toJson(plist_array_get_item(node, i)));
      return out;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      nlohmann::json out = s ? std::string(s) : std::string();
      std::free(s);
      return out;
    }
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return b != 0;
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return static_cast<std::int64_t>(v);
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return v;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Plist dates count from 2001, and adding the offset gives Unix seconds: sec 0 with usec
      // 500000 gives 978307200.5.
      return kPlistEpochOffset + sec + usec / 1e6;
    }
    case PLIST_DATA: {
      char* data = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &data, &length);
      nlohmann::json out = base64Encode(reinterpret_cast<const std::uint8_t*>(data), length);
      std::free(data);
      return out;
    }
    default:
      // Node types not handled above become JSON null rather than failing the whole conversion.
      return nullptr;
  }
}

}  // namespace

std::optional<nlohmann::json> parsePlist(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // A null root means libplist could not read the bytes as either format; empty input is refused
  // before the call.
  if (!root) return std::nullopt;
  std::unique_ptr<void, PlistFree> owner(root);
  return toJson(root);
}

std::optional<nlohmann::json> readPlistFile(const std::filesystem::path& path) {
  auto bytes = readFile(path, 16u * 1024 * 1024);
  if (!bytes) return std::nullopt;
  return parsePlist(*bytes);
}

}  // namespace quizdeck::support
