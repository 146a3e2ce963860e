#pragma once
// The exam service client: the one object through which the app talks to
// its servers. Every exam service is a named gateway service (target
// "40016") sent through KELHTTPEngine as a cooked call with a positional
// JSON array body; absent values are sent as "" so every body has its full
// length. Besides, the maintenance notice, paper package downloads and photo
// addresses.
//
// Main thread (the shared instance itself may be asked for from any thread).
// Callbacks are optional and run on the main thread; every request returns
// the running operation (null when nothing was sent).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "core/QZResult.h"
#include "core/QZUser.h"
#include "gateway/KELHTTPEngine.h"
#include "gateway/KELRequestError.h"
#include "platform/HttpQueue.h"

namespace quizdeck {

class QZHTTPEngine final {
 public:
  using Operation = std::shared_ptr<platform::HttpOperation>;
  using Failure = std::function<void(const KELRequestError&)>;

  static constexpr const char* kAppKey = "tkpa5820";
  static constexpr const char* kAppId = "40007";
  static constexpr const char* kTarget = "40016";
  static constexpr const char* kResultPageSize = "10";

  // Configures the shared KELHTTPEngine from ServerConfig::current() (the
  // gateway at <gatewayBase>/external-gateway, the version check at
  // <autoUpdateBase>/Check).
  QZHTTPEngine();
  QZHTTPEngine(const QZHTTPEngine&) = delete;
  QZHTTPEngine& operator=(const QZHTTPEngine&) = delete;

  static QZHTTPEngine& sharedInstence();
  KELHTTPEngine& engine() { return *engine_; }

  // "qzdeck.appservice.individualcenter.getuserinfo" [userId] → the payload's
  // "data" as a QZUser.
  Operation getUserInfoWithUserId(const std::optional<std::string>& userId,
                                  std::function<void(const QZUser&)> success, Failure failure);
  // "qzdeck.appservice.myexam.getmyexamlistnew" [userId, UDID]; the page is
  // ignored (one reply holds the whole list). Each exam's notice is the
  // payload's "content".
  Operation getExamListAtPage(int page, std::function<void(const std::vector<QZExam>&)> success, Failure failure);
  // "qzdeck.appservice.myresult.queryscorenew" [userId, "10", page + 1].
  Operation getResultListAtPage(int page, std::function<void(const std::vector<QZResult>&)> success,
                                Failure failure);
  // "qzdeck.appservice.registerexam.startexam" [userId, UDID, examId,
  // paperId, build version, "1", device address]. Success ("success") when
  // the payload's "code" reads "10000"; otherwise that code with "message".
  Operation takeExam(const std::optional<std::string>& examId, const std::optional<std::string>& paperId,
                     std::function<void(const std::string&)> success, Failure failure);
  // "qzdeck.appservie.answerhandler.upanswer" [userId, UDID, examId, paperId,
  // objScore, answer list, digest]: one upload form per question in order;
  // the digest is the MD5 of every form's "answer" run together followed by
  // the application key. A payload code other than "10000" fails with that
  // code and the payload's "data".
  Operation submitExam(const std::optional<std::string>& examId, const std::optional<std::string>& paperId,
                       const std::vector<QZQuestion>& questions, const std::optional<std::string>& objScore,
                       std::function<void(const std::string&)> success, Failure failure);
  // "exam.app.service.signupexam" [examId, userId] → the payload unchanged.
  Operation signupWithExamId(const std::optional<std::string>& examId,
                             std::function<void(const nlohmann::json&)> success, Failure failure);
  // "qzdeck.appservice.myexam.getexamplatform" [userId, examId, examType as
  // text] → the payload unchanged.
  Operation getExamPlatformWithExam(const std::optional<std::string>& examId, long long examType,
                                    std::function<void(const nlohmann::json&)> success, Failure failure);

  // The common path of the calls above: the reply body's payload (null when
  // the reply had none) or the engine's error.
  Operation requestWithDestinationTarget(const std::string& target, const std::string& service,
                                         const nlohmann::json& payload,
                                         std::function<void(const nlohmann::json&)> completion, Failure failure);
  // GET <portalBase>/maintain_notice.json; the completion receives the value
  // under `target` (or "40007"), nothing when the reply is no object or has
  // no such key.
  Operation requestServerMaintenanceStatusWithDestinationTarget(
      const std::optional<std::string>& target, std::function<void(const std::optional<nlohmann::json>&)> completion,
      Failure failure);
  // GETs `url`, appending the body to the file at `path`. Progress is the
  // fraction received; a body cut short fails with -1005, one longer than
  // `maxBytes` (absent: the queue's cap) with -1103, one that would fill the
  // data disk with 640; a failed download leaves the file as it was.
  std::shared_ptr<platform::HttpOperation> downloadFileFromUrl(const std::string& url, const std::string& path,
                                                               std::function<void(double)> progress,
                                                               std::function<void(const nlohmann::json&)> completion,
                                                               std::function<void(const KELRequestError&)> error,
                                                               std::optional<std::uint64_t> maxBytes = std::nullopt);
  // <userPortalBase>/<photo>, the photo path unchanged.
  static std::string photoUrlWithPhoto(const std::string& photo);
  // Renews the gateway session key (not awaited).
  void updateSession();
  // Runs the version check for "40007" with its alert.
  void autoUpdate();
  // The device's IPv4 address, "error" when there is none.
  static std::string getIPAddress();

  // The submission digest of the questions' upload forms (exposed for the
  // support tool and tests).
  static std::string answerDigest(const std::vector<QZQuestion>& questions);

 private:
  KELHTTPEngine* engine_;
};

}  // namespace quizdeck
