/*
 * Keeps each exam's downloaded paper package under examsPath_. A download goes to a partial file,
 * is renamed into place, and is extracted on the platform worker. Later calls read the
 * description's questions and the per-question pages back. examDirectory is the one mapping from
 * an exam id to its directory, and every path built here comes from the mapped name, so the zip,
 * the partial file and the directory stay side by side. Until initialize has set examsPath_, every
 * lookup finds nothing and every download fails. Deletions and post-download extraction copy what
 * they need, run on the worker, and report through the main loop taken when they were queued.
 */
#include "store/QZFileManager.h"
#include "store/UserSession.h"

#include <string_view>
#include <system_error>

#include "core/QZHTTPEngine.h"
#include "platform/HttpQueue.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/FileUtil.h"
#include "support/JsonReader.h"
#include "support/Log.h"
#include "support/SafeName.h"
#include "support/Zip.h"

namespace fs = std::filesystem;

namespace quizdeck {

namespace {

// A function-local static, built on first call; it serves as the fallback store only when no
// UserSession is living.
platform::SharedInstance<QZFileManager>& holder() {
  static platform::SharedInstance<QZFileManager> instance;
  return instance;
}

// The package description is small; anything near this size is not one.
constexpr std::size_t kMaxDescriptionBytes = 16u * 1024 * 1024;

// Uses the error_code overload so that neither a missing path nor a failed removal throws. The
// failure is only logged, and the loop goes on to the remaining paths.
void removeQuietly(const std::vector<fs::path>& paths) {
  for (const auto& path : paths) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) log::debug("files: cannot remove {}: {}", path.string(), ec.message());
  }
}

// The paper description inside an exam's directory: the package entry
// "<paperid>.json" wherever extraction put it, so an id with spaces, "#",
// a leading "." or any other character the package may carry is found.
std::optional<fs::path> descriptionFile(const fs::path& directory, const std::string& paperId) {
  // An empty id would name the bare entry ".json", so it is refused before any lookup.
  if (paperId.empty()) return std::nullopt;
  // When entryPath gives nothing for the name, the lookup stops here without a path.
  const auto entry = support::entryPath(paperId + ".json");
  if (!entry) return std::nullopt;
  return directory / *entry;
}

// Storage failures and extraction failures both go through here, so callers see one code and
// message for either.
KELRequestError extractionFailed() {
  return {requestcode::kExtractionFailed, QZFileManager::kExtractionFailedMessage};
}

// The paper description at the package's root marks it complete.
bool isPackageMarker(std::string_view entryName) {
  // Any JSON entry at the archive root counts, whatever its stem. "abc.json" matches.
  // "pages/abc.json" and "a\b.json" do not, because they hold a separator. ".json" alone is too
  // short to match.
  constexpr std::string_view kSuffix = ".json";
  return entryName.find_first_of("/\\") == std::string_view::npos && entryName.size() > kSuffix.size() &&
         entryName.substr(entryName.size() - kSuffix.size()) == kSuffix;
}

// Local headers, central directory entries and a generous name per entry.
constexpr std::uint64_t kArchiveBytesPerEntry = 1024;
// Added once per archive in packageDownloadLimit, on top of the per-entry allowance.
constexpr std::uint64_t kArchiveSlack = 1024 * 1024;

}  // namespace

// A living session's store always wins; the fallback is created only on the first call made
// without one.
QZFileManager& QZFileManager::sharedInstence() {
  if (UserSession* session = UserSession::current()) return session->files();
  return holder().get([] { return std::unique_ptr<QZFileManager>(new QZFileManager()); });
}

QZFileManager::QZFileManager() { setUp(); }

QZFileManager::~QZFileManager() = default;

// examsPath_ is cleared before anything else, so a failed setup leaves none rather than a path
// under an earlier root.
void QZFileManager::initialize() {
  OAKFileManager::initialize();
  examsPath_.reset();
  if (!rootPath()) return;
  const fs::path exams = *rootPath() / "exams";
  std::error_code ec;
  fs::create_directories(exams, ec);
  // The result of create_directories is not checked; is_directory decides, so a directory that
  // already existed is accepted too.
  if (!fs::is_directory(exams, ec)) {
    log::debug("files: cannot create {}", exams.string());
    return;
  }
  examsPath_ = exams;
}

std::optional<fs::path> QZFileManager::examDirectory(const std::string& examId) const {
  // Every exam path goes through this mapping. An id that maps to an empty name, like a missing
  // examsPath_, gives none.
  const std::string name = support::safeDirectoryName(examId);
  if (!examsPath_ || name.empty()) return std::nullopt;
  return *examsPath_ / name;
}

std::vector<fs::path> QZFileManager::filesOfExam(const std::string& examId) const {
  const auto directory = examDirectory(examId);
  if (!directory) return {};
  // Takes the mapped name, not the raw id, so these names match the zip and partial files that
  // downloadExamWithExam creates.
  const std::string name = directory->filename().string();
  return {*directory, *examsPath_ / (name + ".zip"), *examsPath_ / (name + ".zip.download")};
}

// Validates the exam, clears the partial file, then starts the transfer. The completion lambda
// renames the partial file over the target and extracts it on the worker. Either result is posted
// back to the main loop as exactly one of success or failure.
std::shared_ptr<platform::HttpOperation> QZFileManager::downloadExamWithExam(const QZExam& exam, Progress progress,
                                                                            Success success, Failure failure) {
  if (!exam.examid || exam.examid->empty()) {
    if (failure) failure({requestcode::kShowMessage, kMissingExamIdMessage});
    return nullptr;
  }
  if (!exam.url || exam.url->empty()) {
    if (failure) failure({requestcode::kShowMessage, kMissingUrlMessage});
    return nullptr;
  }
  const auto directory = examDirectory(*exam.examid);
  if (!directory) {
    log::debug("files: no package directory for the signed-in user");
    if (failure) failure(extractionFailed());
    return nullptr;
  }
  // The partial file and the zip both sit directly in examsPath_, next to the exam's directory,
  // and share its mapped name.
  const fs::path target = *examsPath_ / (directory->filename().string() + ".zip");
  // The download appends to its file: start it from nothing beside the
  // target, so an earlier complete package never ends up in front of it.
  const fs::path partial = target.string() + ".download";
  std::error_code ec;
  // fs::remove reports no error for a file that is not there, so only a real failure to delete
  // stops the download.
  fs::remove(partial, ec);
  if (ec) {
    log::debug("files: cannot clear {}: {}", partial.string(), ec.message());
    if (failure) failure(extractionFailed());
    return nullptr;
  }

  // These are copies, so the worker never reads this object, and a later setExtractionLimits does
  // not affect a download already running.
  const support::ZipLimits limits = limits_;
  const fs::path destination = *directory;
  auto completion = [partial, target, destination, limits, success, failure](const nlohmann::json& object) {
    // The worker reports through the loop that is current now.
    auto loop = platform::current().mainLoop;
    platform::worker().dispatch([=]() mutable {
      std::error_code renameError;
      // fs::rename replaces an existing target, so a new complete download takes the place of an
      // older <examid>.zip.
      fs::rename(partial, target, renameError);
      std::string error;
      bool ok = false;
      if (renameError) {
        log::debug("files: cannot move the download into place: {}", renameError.message());
      } else if (support::extractZip(target, destination, limits, &error, isPackageMarker)) {
        ok = true;
      } else {
        log::debug("files: extraction of {} failed: {}", target.string(), error);
      }
      // The callbacks leave this thread with the report and end on the main
      // thread, where whatever they hold belongs.
      loop->post([ok, object = std::move(object), success = std::move(success), failure = std::move(failure)] {
        if (ok) {
          if (success) success(object);
        } else if (failure) {
          failure(extractionFailed());
        }
      });
    });
  };
  // Two transport codes are turned into messages shown to the user; every other error is passed on
  // unchanged.
  auto downloadFailure = [failure](const KELRequestError& error) {
    if (!failure) return;
    if (error.messageCode == platform::http_error::kDataLengthExceedsMaximum) {
      failure({requestcode::kShowMessage, kPackageTooLargeMessage});
    } else if (error.messageCode == platform::http_error::kOutOfSpace) {
      failure({requestcode::kShowMessage, kDiskFullMessage});
    } else {
      failure(error);
    }
  };
  // The limit is computed now from the current limits_, in step with the copy the completion uses.
  return QZHTTPEngine::sharedInstence().downloadFileFromUrl(*exam.url, partial.string(), std::move(progress),
                                                            std::move(completion), std::move(downloadFailure),
                                                            packageDownloadLimit());
}

// For example, limits of 256 MiB and 20000 entries give 268435456 + 20000 * 1024 + 1048576 =
// 289964032 bytes.
std::uint64_t QZFileManager::packageDownloadLimit() const {
  return limits_.maxTotalBytes + limits_.maxEntries * kArchiveBytesPerEntry + kArchiveSlack;
}

// Runs synchronously on the calling thread, unlike the extraction that follows a download.
bool QZFileManager::unzipExamWithExamId(const std::string& examId) {
  const auto directory = examDirectory(examId);
  if (!directory) return false;
  const fs::path zip = *examsPath_ / (directory->filename().string() + ".zip");
  std::string error;
  if (!support::extractZip(zip, *directory, limits_, &error, isPackageMarker)) {
    log::debug("files: extraction of {} failed: {}", zip.string(), error);
    return false;
  }
  return true;
}

bool QZFileManager::isQuestionsDownloadedWithExam(const QZExam& exam) const {
  // Both ids are needed, because the marker file is named after the paper id.
  if (!exam.examid || !exam.paperid) return false;
  const auto directory = examDirectory(*exam.examid);
  const auto description = directory ? descriptionFile(*directory, *exam.paperid) : std::nullopt;
  std::error_code ec;
  // A stat error counts the same as a missing file: not downloaded.
  return description && fs::is_regular_file(*description, ec);
}

std::optional<fs::path> QZFileManager::pathForExamWithExamId(const std::string& examId) const {
  auto directory = examDirectory(examId);
  std::error_code ec;
  if (!directory || !fs::is_directory(*directory, ec)) return std::nullopt;
  return directory;
}

// Has three outcomes. An empty optional means no package. A Failure means the file is present but
// unusable. Otherwise the questions are returned.
support::Result<std::optional<std::vector<QZQuestion>>> QZFileManager::questionsForExamWithExamId(
    const std::optional<std::string>& examId, const std::optional<std::string>& paperId) const {
  using Questions = std::optional<std::vector<QZQuestion>>;
  if (!examId || !paperId) return Questions();
  const auto directory = pathForExamWithExamId(*examId);
  const auto description = directory ? descriptionFile(*directory, *paperId) : std::nullopt;
  std::error_code ec;
  // A missing description is reported as no package, not as an error.
  if (!description || !fs::exists(*description, ec)) return Questions();
  const std::string& paper = *paperId;
  // readFile gives nothing for a file larger than kMaxDescriptionBytes, so an oversized file is
  // reported as unreadable.
  const auto text = support::readFile(*description, kMaxDescriptionBytes);
  if (!text) return support::Failure{"paper description " + paper + " cannot be read"};

  const auto document = support::JsonReader::parse(*text);
  // A discarded value marks text that did not parse.
  if (document.is_discarded() || !document.is_object()) {
    return support::Failure{"paper description " + paper + " is not a JSON object"};
  }
  const auto found = document.find("questions");
  if (found == document.end() || !found->is_array()) {
    return support::Failure{"paper description " + paper + " has no \"questions\" list"};
  }
  std::vector<QZQuestion> questions;
  questions.reserve(found->size());
  // Keeps file order; QZQuestion::fromJson gets each array element whatever its JSON type.
  for (const auto& item : *found) questions.push_back(QZQuestion::fromJson(item));
  return Questions(std::move(questions));
}

std::optional<fs::path> QZFileManager::pathForQuestionNum(std::int64_t num, const std::string& examId) const {
  const auto directory = examDirectory(examId);
  if (!directory) return std::nullopt;
  // num 7 gives "7.html", and -3 gives "-3.html"; only an existing regular file is returned.
  fs::path page = *directory / (std::to_string(num) + ".html");
  std::error_code ec;
  if (!fs::is_regular_file(page, ec)) return std::nullopt;
  return page;
}

void QZFileManager::deleteFileWithExamId(const std::string& examId, Completion success) {
  // The paths are built on the calling thread, where examsPath_ is read. The worker receives only
  // the paths.
  auto files = filesOfExam(examId);
  // The worker reports through the loop that is current now, not through
  // whatever platform is installed when it finishes.
  auto loop = platform::current().mainLoop;
  platform::worker().dispatch([files = std::move(files), loop, success = std::move(success)]() mutable {
    removeQuietly(files);
    loop->post([success = std::move(success)] {
      // Always called after removal, even when some removals failed or there were no paths.
      if (success) success(kDeletedMessage);
    });
  });
}

// All ids go to one worker task and one callback. Ids with no directory add no paths.
void QZFileManager::clearCacheWithExamIds(const std::vector<std::string>& examIds, Completion success) {
  std::vector<fs::path> files;
  for (const auto& id : examIds) {
    auto more = filesOfExam(id);
    files.insert(files.end(), more.begin(), more.end());
  }
  // The worker reports through the loop that is current now, not through
  // whatever platform is installed when it finishes.
  auto loop = platform::current().mainLoop;
  platform::worker().dispatch([files = std::move(files), loop, success = std::move(success)]() mutable {
    removeQuietly(files);
    loop->post([success = std::move(success)] {
      if (success) success(kCacheClearedMessage);
    });
  });
}

}  // namespace quizdeck
