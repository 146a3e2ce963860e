#pragma once
// The paper packages: data/papers/<paperid>/ holds <paperid>.json (the
// question list with the correct answers) and one <n>.html page per
// question; every page links paper.css and paper.js, kept once in
// data/page-assets/ and added to each package. The package zip is built from
// those files on first request and cached; it is the same bytes every time. Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quizdeck::sandbox {

class PaperStore final {
 public:
  explicit PaperStore(std::string papersDir) : papersDir_(std::move(papersDir)) {}

  // A paper id names a directory, so only letters, digits, '-' and '_' count.
  static bool isValidPaperId(const std::string& paperId);

  // The paper description ({"questions": [...]}); nothing for an unknown or
  // unreadable paper.
  std::shared_ptr<const nlohmann::json> description(const std::string& paperId);

  // The package zip; nothing for an unknown paper.
  std::shared_ptr<const std::string> package(const std::string& paperId);

  // Number of questions and full marks of a paper (0, 0 when unknown).
  std::pair<int, double> summary(const std::string& paperId);

 private:
  const std::string papersDir_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const nlohmann::json>> descriptions_;
  std::map<std::string, std::shared_ptr<const std::string>> packages_;
};

}  // namespace quizdeck::sandbox
