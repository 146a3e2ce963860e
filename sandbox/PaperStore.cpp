/*
 * Serves paper descriptions and zip packages from the papers directory, caching both per paper id
 * under one mutex. description() checks the id, then reads and parses <id>/<id>.json once, and
 * keeps the result only when it is an object with a "questions" array. package() and summary()
 * call it first, so an invalid id or a bad description gives no package and a zero summary.
 * package() lays the zip out in a fixed order (description, numbered pages, other files, then
 * shared page assets) and stores the finished bytes, so later calls return the same buffer.
 */
#include "PaperStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "ZipWriter.h"

namespace quizdeck::sandbox {

namespace {

// Reads the whole file in binary mode; a path that cannot be opened gives nothing, which callers
// turn into an empty zip entry or a missing paper.
std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "<n>.html" → n, else -1.
long pageNumber(const std::string& name) {
  // Names shorter than six characters cannot hold a digit plus ".html": "12.html" gives 12, while
  // ".html" and "a.html" give -1.
  if (name.size() < 6 || name.compare(name.size() - 5, 5, ".html") != 0) return -1;
  const std::string digits = name.substr(0, name.size() - 5);
  // Allowing at most six digits keeps std::stol in range, so "1234567.html" counts as an ordinary
  // file, not a page.
  if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
  return std::stol(digits);
}

}  // namespace

bool PaperStore::isValidPaperId(const std::string& paperId) {
  return !paperId.empty() && paperId.size() <= 64 &&
         std::all_of(paperId.begin(), paperId.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

// The id is checked before any path is built, so ids such as ".." never reach the filesystem. A
// failed read or parse is not cached, so a file added later is picked up on the next call.
std::shared_ptr<const nlohmann::json> PaperStore::description(const std::string& paperId) {
  if (!isValidPaperId(paperId)) return nullptr;
  std::lock_guard lock(mutex_);
  if (auto it = descriptions_.find(paperId); it != descriptions_.end()) return it->second;
  const auto text = readFile(std::filesystem::path(papersDir_) / paperId / (paperId + ".json"));
  if (!text) return nullptr;
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed["questions"].is_array()) return nullptr;
  auto shared = std::make_shared<const nlohmann::json>(std::move(parsed));
  descriptions_[paperId] = shared;
  return shared;
}

std::shared_ptr<const std::string> PaperStore::package(const std::string& paperId) {
  // description() takes the same mutex, so it has to run before this lock is taken, not inside it.
  if (!description(paperId)) return nullptr;
  std::lock_guard lock(mutex_);
  if (auto it = packages_.find(paperId); it != packages_.end()) return it->second;
  const std::filesystem::path dir = std::filesystem::path(papersDir_) / paperId;
  // The description first, then the pages by number, then anything else by name.
  std::vector<std::pair<long, std::string>> pages;
  std::vector<std::string> others;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    if (!item.is_regular_file()) continue;
    const std::string name = item.path().filename().string();
    if (name == paperId + ".json") continue;
    if (const long number = pageNumber(name); number >= 0) {
      pages.emplace_back(number, name);
    } else if (name[0] != '.') {
      others.push_back(name);
    }
  }
  // Sorting the pairs by number puts "2.html" before "10.html", which sorting by name would not.
  std::sort(pages.begin(), pages.end());
  std::sort(others.begin(), others.end());
  ZipWriter zip;
  // The description is read from disk again here, not taken from the cache, and always goes first
  // in the zip.
  zip.add(paperId + ".json", readFile(dir / (paperId + ".json")).value_or(""));
  for (const auto& [number, name] : pages) zip.add(name, readFile(dir / name).value_or(""));
  for (const auto& name : others) zip.add(name, readFile(dir / name).value_or(""));
  // The style sheet and script every page links to, shared by all papers.
  const std::filesystem::path assets = std::filesystem::path(papersDir_).parent_path() / "page-assets";
  // When page-assets is missing, ec is set and the loop adds nothing; no exception is thrown.
  std::error_code ec;
  std::vector<std::string> assetNames;
  for (const auto& item : std::filesystem::directory_iterator(assets, ec))
    if (item.is_regular_file()) assetNames.push_back(item.path().filename().string());
  std::sort(assetNames.begin(), assetNames.end());
  // When a paper has its own file with an asset's name, the paper's file is kept and the shared
  // asset is skipped.
  for (const auto& name : assetNames)
    if (std::find(others.begin(), others.end(), name) == others.end())
      zip.add(name, readFile(assets / name).value_or(""));
  auto shared = std::make_shared<const std::string>(zip.finish());
  packages_[paperId] = shared;
  return shared;
}

// Full marks add numeric scores and string scores read with atof, so "2.5" adds 2.5. A question
// whose score is missing or of another type still counts as a question but adds nothing.
std::pair<int, double> PaperStore::summary(const std::string& paperId) {
  const auto paper = description(paperId);
  if (!paper) return {0, 0.0};
  double total = 0;
  for (const auto& question : (*paper)["questions"]) {
    const auto& score = question["score"];
    if (score.is_number()) total += score.get<double>();
    if (score.is_string()) total += std::atof(score.get<std::string>().c_str());
  }
  return {static_cast<int>((*paper)["questions"].size()), total};
}

}  // namespace quizdeck::sandbox
