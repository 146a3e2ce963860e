/*
 * PlistPreferences keeps a map of typed values in memory, filled once by the constructor from a
 * property list and written back whole by synchronize(); the helpers in the anonymous namespace
 * convert between those values and libplist nodes. A value whose node type has no mapping is
 * dropped on load, so the next synchronize() leaves it out of the file. FileKeychain keeps no
 * state beyond its path: every call loads the JSON object from disk, and each change writes the
 * whole object back at once.
 */
#include "platform/desktop/DesktopStores.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include <plist/plist.h>

#include "support/FileUtil.h"
#include "support/JsonReader.h"
#include "support/Log.h"
#include "support/Plist.h"

namespace quizdeck::platform::desktop {
namespace {

// Lets a unique_ptr own a libplist node, so the tree is freed on every return path.
struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The returned node belongs to the caller. In synchronize() it is handed straight to the
// dictionary, which then frees it along with the root.
plist_t toNode(const PreferenceValue& value) {
  return std::visit(
      [](const auto& v) -> plist_t {
        using T = std::decay_t<decltype(v)>;
        // The variant's alternatives are tried in order; the final else covers the remaining
        // alternative, byte data.
        if constexpr (std::is_same_v<T, std::string>) {
          return plist_new_string(v.c_str());
        } else if constexpr (std::is_same_v<T, bool>) {
          return plist_new_bool(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          // The property-list integer of this libplist is unsigned; a
          // negative value is kept as a real, which reads back the same.
          return v >= 0 ? plist_new_uint(static_cast<uint64_t>(v)) : plist_new_real(static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return plist_new_real(v);
        } else if constexpr (std::is_same_v<T, Date>) {
          // The node stores whole seconds and microseconds relative to the plist epoch. For
          // example, 12.25 seconds after that epoch gives floor 12 and (12.25 - 12) * 1e6 = 250000
          // microseconds. Because floor is taken first, the fraction always lies in [0, 1) even
          // for dates before the epoch.
          const double since2001 = v.secondsSince1970 - support::kPlistEpochOffset;
          const double whole = std::floor(since2001);
          return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((since2001 - whole) * 1e6));
        } else {
          return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
        }
      },
      value);
}

// This is the inverse of toNode. Node types with no preference mapping, such as dictionaries and
// arrays, yield nullopt, and the caller skips them.
std::optional<PreferenceValue> fromNode(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      // libplist returns a malloc'd copy; a null result becomes an empty string before the copy is
      // freed.
      std::string out = s ? s : "";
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
      // Rebuilds seconds since 1970 from the epoch offset and the split seconds and microseconds,
      // so a Date written by toNode reads back to the same value within a microsecond.
      return Date{support::kPlistEpochOffset + sec + usec / 1e6};
    }
    case PLIST_DATA: {
      char* data = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &data, &length);
      // Copies the bytes into the vector before the libplist buffer is freed on the next line.
      Bytes out(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + length);
      std::free(data);
      return out;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// A missing file is not an error: the store simply starts empty without logging.
PlistPreferences::PlistPreferences(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  auto bytes = support::readFile(file_);
  plist_t root = nullptr;
  // An empty file is never handed to the parser, so it leaves root null and is reported below as
  // not a property list.
  if (bytes && !bytes->empty()) plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
  // Only a dictionary at the top level is accepted; a parsed array or string is freed and the
  // store starts empty.
  if (!root || plist_get_node_type(root) != PLIST_DICT) {
    log::error("preferences file {} is not a property list; starting empty", file_.string());
    if (root) plist_free(root);
    return;
  }
  PlistPtr owner(root);
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(root, &it);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    // The iterator yields each key as a malloc'd string, which is freed after use. A null key
    // marks the end of the dictionary.
    plist_dict_next_item(root, it, &key, &value);
    if (!key) break;
    if (auto v = fromNode(value)) values_[key] = std::move(*v);
    std::free(key);
  }
  std::free(it);
}

std::optional<PreferenceValue> PlistPreferences::valueForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void PlistPreferences::setValue(const std::string& key, PreferenceValue value) { values_[key] = std::move(value); }

void PlistPreferences::removeObjectForKey(const std::string& key) { values_.erase(key); }

// Builds a fresh dictionary from the whole map each time, so keys removed since the last call
// disappear from the file. Returns false when serialisation fails, or otherwise whatever
// writeFileAtomically reports.
bool PlistPreferences::synchronize() {
  PlistPtr root(plist_new_dict());
  for (const auto& [key, value] : values_) plist_dict_set_item(root.get(), key.c_str(), toNode(value));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (!xml) return false;
  const std::string text(xml, length);
  plist_to_xml_free(xml);
  std::error_code ec;
  // A failure to create the directory is ignored here; the write that follows then fails and its
  // result is returned.
  std::filesystem::create_directories(file_.parent_path(), ec);
  return support::writeFileAtomically(file_, text, 0600);
}

FileKeychain::FileKeychain(std::filesystem::path file) : file_(std::move(file)) {}

// A file that readFile cannot deliver gives an empty object with no log entry. Content that does
// not parse to a JSON object is logged and also treated as empty.
nlohmann::json FileKeychain::load() const {
  auto text = support::readFile(file_, 1024 * 1024);
  if (!text) return nlohmann::json::object();
  auto items = support::JsonReader::parse(*text);
  if (!items.is_object()) {
    log::error("keychain file {} is unreadable", file_.string());
    return nlohmann::json::object();
  }
  return items;
}

bool FileKeychain::store(const nlohmann::json& items) {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  return support::writeFileAtomically(file_, items.dump(2), 0600);
}

// Reads the file on every call, so changes made by another program sharing the file are seen. A
// key that holds a non-string value counts as absent.
std::optional<std::string> FileKeychain::passwordForKey(const std::string& key) {
  auto items = load();
  auto it = items.find(key);
  if (it == items.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Read-modify-write: if the file was unreadable, the object written back holds only this item.
bool FileKeychain::setPassword(const std::string& key, const std::string& value) {
  auto items = load();
  items[key] = value;
  return store(items);
}

// Erasing a key that is absent still rewrites the file, and the result reflects that write.
bool FileKeychain::removePassword(const std::string& key) {
  auto items = load();
  items.erase(key);
  return store(items);
}

}  // namespace quizdeck::platform::desktop
