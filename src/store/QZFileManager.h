#pragma once
// QZFileManager: the signed-in user's paper packages.
//
// A paper package is one exam's paper as a zip archive: a JSON description
// of the questions (<paperid>.json) and one HTML page per question
// (<n>.html, n the question's sequence number). Under examsPath
// (Documents/<login>/exams) each exam has
//   <examid>.zip    the downloaded package
//   <examid>/       the extracted package; it counts as downloaded once
//                   <examid>/<paperid>.json exists.
// Exam and paper ids name files, so they pass through
// support::safeDirectoryName (plain ids stay as they are; an id holding "/"
// or ".." cannot lead outside examsPath).
//
// Packages come from a server and are not trusted: extraction refuses unsafe
// entry names, caps the inflated size and the entry count, skips symbolic
// links, and only moves the files into <examid>/ once all of them were
// extracted (see support/Zip.h). The description is the marker of a
// complete package: extraction flushes the pages to the disk and moves the
// description in last, so an interrupted extraction never counts as a
// download. A download always starts from an empty file beside the target
// and replaces <examid>.zip only when it completed, so an earlier package
// never corrupts a new one; it is capped at packageDownloadLimit() (no
// archive that extraction would accept is longer) and stops before the data
// disk runs short, so answers can still be saved.
//
// The signed-on user's area is owned by their UserSession. Everything runs on the main
// thread except the deletions and the extraction after a download, which
// run in order on the platform worker and report back through the main
// loop (a package of 256 MB must not freeze the window or the clock).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "gateway/KELRequestError.h"
#include "store/OAKFileManager.h"
#include "support/Result.h"
#include "support/Zip.h"

namespace quizdeck {

namespace platform {
class HttpOperation;
}

class QZFileManager final : public OAKFileManager {
 public:
  using Progress = std::function<void(double fraction)>;
  using Success = std::function<void(const nlohmann::json& completion)>;
  using Failure = std::function<void(const KELRequestError& error)>;
  using Completion = std::function<void(const std::string& message)>;

  static constexpr const char* kMissingExamIdMessage = "缺少试卷Id,请联系管理员";
  static constexpr const char* kMissingUrlMessage = "缺少试卷Url,请联系管理员";
  static constexpr const char* kExtractionFailedMessage = "解压试卷错误,请重新下载";
  static constexpr const char* kDeletedMessage = "清理试卷成功";
  static constexpr const char* kCacheClearedMessage = "清理缓存成功";
  // Shown as they are (code requestcode::kShowMessage).
  static constexpr const char* kPackageTooLargeMessage = "试卷文件过大,请联系管理员";
  static constexpr const char* kDiskFullMessage = "存储空间不足,请清理后重试";

  // The living UserSession's area; without one (tools, tests that sign on
  // through the profile store alone) a process-wide one that follows the
  // login.
  static QZFileManager& sharedInstence();
  ~QZFileManager() override;

  // rootPath/exams, created when the area is set up; none when there is no
  // area or the directory cannot be created.
  const std::optional<std::filesystem::path>& examsPath() const { return examsPath_; }

  // Downloads the exam's package from its `url` and extracts it. Exactly one
  // of success (with the download's completion object) and failure is
  // called, on the main thread; a missing examid or url fails at once,
  // inside this call, with code requestcode::kShowMessage and no request
  // sent; a transport failure passes the download's error on, except that a
  // package longer than packageDownloadLimit() fails with kShowMessage and
  // kPackageTooLargeMessage and one that would fill the disk with
  // kShowMessage and kDiskFullMessage (nothing of it stays); a package
  // that cannot be stored or extracted fails with
  // requestcode::kExtractionFailed and kExtractionFailedMessage. Progress
  // (0..1) is passed on as the download reports it. Returns the running
  // download, which the caller may cancel (no callback then runs); null when
  // it failed at once.
  std::shared_ptr<platform::HttpOperation> downloadExamWithExam(const QZExam& exam, Progress progress,
                                                               Success success, Failure failure);

  // Extracts <examid>.zip into <examid>/ (see above). true on success.
  bool unzipExamWithExamId(const std::string& examId);

  // true when <examid>/<paperid>.json exists.
  bool isQuestionsDownloadedWithExam(const QZExam& exam) const;

  // <examid>/ when it exists, else none.
  std::optional<std::filesystem::path> pathForExamWithExamId(const std::string& examId) const;

  // The questions of <examid>/<paperid>.json in file order. None when there
  // is no package (an id absent, the directory or the file missing); a
  // failure when the file cannot be read, is not a JSON object or has no
  // "questions" array.
  support::Result<std::optional<std::vector<QZQuestion>>> questionsForExamWithExamId(
      const std::optional<std::string>& examId, const std::optional<std::string>& paperId) const;

  // <examid>/<num>.html when that file exists, else none.
  std::optional<std::filesystem::path> pathForQuestionNum(std::int64_t num, const std::string& examId) const;

  // Removes <examid>/ and <examid>.zip on the worker (failures ignored),
  // then calls `success` (if given) with kDeletedMessage on the main thread.
  void deleteFileWithExamId(const std::string& examId, Completion success = {});
  // The same for every id in order, then one call of `success` with
  // kCacheClearedMessage on the main thread.
  void clearCacheWithExamIds(const std::vector<std::string>& examIds, Completion success);

  // The caps on extraction (inflated bytes, entries); defaults 256 MiB and
  // 20000 entries.
  const support::ZipLimits& extractionLimits() const { return limits_; }
  void setExtractionLimits(const support::ZipLimits& limits) { limits_ = limits; }
  // The longest package download accepted: an archive holds at most the
  // inflated cap in (stored or deflated) data plus, per entry, its headers.
  std::uint64_t packageDownloadLimit() const;

 protected:
  // Base initialize, then examsPath = rootPath/exams (created).
  void initialize() override;

 private:
  friend class UserSession;
  QZFileManager();

  // <examid>/ under examsPath, whether or not it exists; none without
  // examsPath or with an empty id.
  std::optional<std::filesystem::path> examDirectory(const std::string& examId) const;
  // The files of one exam removed by a deletion.
  std::vector<std::filesystem::path> filesOfExam(const std::string& examId) const;

  std::optional<std::filesystem::path> examsPath_;
  support::ZipLimits limits_;
};

}  // namespace quizdeck
