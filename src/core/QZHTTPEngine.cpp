/*
 * Wraps the shared KELHTTPEngine so that each exam call becomes a positional JSON array sent to a
 * named gateway service under one target. Every named call goes through
 * requestWithDestinationTarget, which unwraps the reply body's payload. Each call's lambda then
 * picks out "data", "content" or "items" with member(), which copes with any payload shape.
 * Start-exam and submit share judgeCode, which sends the payload's code to either the success or
 * the failure callback. User id and device id are read from QZUserManager as each body is built,
 * not cached at construction.
 */
#include "core/QZHTTPEngine.h"

#include <cstdlib>

#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "gateway/Encryption.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

std::string valueOrEmpty(const std::optional<std::string>& value) { return value.value_or(""); }

// Asked for anew on every request, so a user id set after this engine was built shows up in the
// next body; with no user id the field is "".
std::string userIdText() { return valueOrEmpty(QZUserManager::sharedInstence().userId()); }
std::string udidText() { return QZUserManager::sharedInstence().UDID(); }

// A payload value as text: texts as they are, other values as JSON.
std::string textOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Null gives "" rather than dump()'s "null", so a null code or message reads as empty.
  if (value.is_null()) return "";
  // Other values use their compact JSON text. The number 10000 gives "10000", so judgeCode accepts
  // a code sent either as a number or as a string.
  return value.dump();
}

// Returns null for a non-object or a missing key, so callers can probe an array, null or string
// payload without exceptions. The pointer refers into `object` and is valid only while that value
// lives.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Start-exam and submit succeed when the payload's "code" reads "10000";
// otherwise the failure carries that code and the text under `messageKey`.
void judgeCode(const nlohmann::json& payload, const char* messageKey,
               const std::function<void(const std::string&)>& success, const QZHTTPEngine::Failure& failure) {
  const nlohmann::json* code = member(payload, "code");
  // A missing code reads as "", which never equals "10000", so the call fails.
  const std::string codeText = code ? textOf(*code) : "";
  if (codeText == "10000") {
    if (success) success("success");
    return;
  }
  // With no failure callback, a failing payload is dropped and its message is never looked up.
  if (!failure) return;
  const nlohmann::json* message = member(payload, messageKey);
  // strtoll takes the leading digits: "20001" gives 20001, while "" or a non-numeric code gives 0.
  // A missing message gives empty text.
  failure(KELRequestError{std::strtoll(codeText.c_str(), nullptr, 10), message ? textOf(*message) : ""});
}

}  // namespace

// engine_ points at the process-wide KELHTTPEngine and does not own it. Each construction rewrites
// that one engine's app key, gateway address and update address.
QZHTTPEngine::QZHTTPEngine() : engine_(&KELHTTPEngine::sharedEngine()) {
  const ServerConfig& config = ServerConfig::current();
  engine_->setAppKey(kAppKey, kAppId, ServerConfig::join(config.gatewayBase, "external-gateway"), std::nullopt);
  engine_->setAutoUpdateUrl(ServerConfig::join(config.autoUpdateBase, "Check"));
}

QZHTTPEngine& QZHTTPEngine::sharedInstence() {
  // Created on first use, so the constructor reads whatever ServerConfig::current() holds at that
  // first call.
  static platform::SharedInstance<QZHTTPEngine> instance;
  return instance.get();
}

QZHTTPEngine::Operation QZHTTPEngine::requestWithDestinationTarget(
    const std::string& target, const std::string& service, const nlohmann::json& payload,
    std::function<void(const nlohmann::json&)> completion, Failure failure) {
  return engine_->requestWithDestinationTarget(
      target, service, payload,
      KELHTTPEngine::CookedBlock([completion](const KELDataBody& body) {
        // A body without a payload reaches the completion as JSON null, so every completion must
        // handle null. The completion is copied into the lambda so that it outlives this call.
        if (completion) completion(body.payload.value_or(nullptr));
      }),
      std::move(failure));
}

QZHTTPEngine::Operation QZHTTPEngine::getUserInfoWithUserId(const std::optional<std::string>& userId,
                                                            std::function<void(const QZUser&)> success,
                                                            Failure failure) {
  return requestWithDestinationTarget(
      kTarget, "qzdeck.appservice.individualcenter.getuserinfo", nlohmann::json::array({valueOrEmpty(userId)}),
      [success](const nlohmann::json& payload) {
        // With no success callback, the reply is not parsed at all.
        if (!success) return;
        const nlohmann::json* data = member(payload, "data");
        // A missing "data" passes a null JSON value to QZUser::fromJson instead of failing the
        // call.
        success(QZUser::fromJson(data ? *data : nlohmann::json()));
      },
      std::move(failure));
}

QZHTTPEngine::Operation QZHTTPEngine::getExamListAtPage(int, std::function<void(const std::vector<QZExam>&)> success,
                                                        Failure failure) {
  return requestWithDestinationTarget(
      kTarget, "qzdeck.appservice.myexam.getmyexamlistnew", nlohmann::json::array({userIdText(), udidText()}),
      [success](const nlohmann::json& payload) {
        if (!success) return;
        // Read once and copied into every exam; a "content" that is absent or not a string leaves
        // each notice absent.
        std::optional<std::string> notice;
        if (const nlohmann::json* content = member(payload, "content"); content && content->is_string()) {
          notice = content->get<std::string>();
        }
        std::vector<QZExam> exams;
        // A "data" that is missing or not an array gives an empty list, which is still reported
        // through success.
        if (const nlohmann::json* data = member(payload, "data"); data && data->is_array()) {
          for (const auto& item : *data) {
            // An item that is not an object still yields a blank exam, so the list always has as
            // many entries as the array.
            QZExam exam = QZExam::fromJson(item);
            exam.notice = notice;
            exams.push_back(std::move(exam));
          }
        }
        success(exams);
      },
      std::move(failure));
}

QZHTTPEngine::Operation QZHTTPEngine::getResultListAtPage(int page,
                                                          std::function<void(const std::vector<QZResult>&)> success,
                                                          Failure failure) {
  // The caller's page counts from zero and the service's from one: page 0 asks for service page 1,
  // with the page size sent as the text "10".
  return requestWithDestinationTarget(
      kTarget, "qzdeck.appservice.myresult.queryscorenew",
      nlohmann::json::array({userIdText(), kResultPageSize, page + 1}),
      [success](const nlohmann::json& payload) {
        if (!success) return;
        std::vector<QZResult> results;
        const nlohmann::json* data = member(payload, "data");
        // Results sit one level deeper, under data.items; a missing level at either step gives an
        // empty list.
        const nlohmann::json* items = data ? member(*data, "items") : nullptr;
        if (items && items->is_array()) {
          for (const auto& item : *items) results.push_back(QZResult::fromJson(item));
        }
        success(results);
      },
      std::move(failure));
}

QZHTTPEngine::Operation QZHTTPEngine::takeExam(const std::optional<std::string>& examId,
                                               const std::optional<std::string>& paperId,
                                               std::function<void(const std::string&)> success, Failure failure) {
  // The service reads these fields by position, so their order must not change. The last field is
  // the device's IPv4 address, or "error" when there is none.
  const nlohmann::json body = nlohmann::json::array({userIdText(), udidText(), valueOrEmpty(examId),
                                                     valueOrEmpty(paperId), platform::device().bundleVersion(), "1",
                                                     getIPAddress()});
  // failure is copied rather than moved because it serves twice: for engine errors, and through
  // judgeCode for a payload whose code is not "10000".
  return requestWithDestinationTarget(
      kTarget, "qzdeck.appservice.registerexam.startexam", body,
      [success, failure](const nlohmann::json& payload) { judgeCode(payload, "message", success, failure); },
      failure);
}

// Answers are concatenated with no separator, in question order, so reordering the questions
// changes the digest. dictionary() always supplies "answer" as a string, so textOf passes it
// through unchanged.
std::string QZHTTPEngine::answerDigest(const std::vector<QZQuestion>& questions) {
  std::string answers;
  for (const QZQuestion& question : questions) {
    const nlohmann::json form = question.dictionary();
    if (const nlohmann::json* answer = member(form, "answer")) answers += textOf(*answer);
  }
  return Encryption::md5EncryptWithString(answers, kAppKey);
}

QZHTTPEngine::Operation QZHTTPEngine::submitExam(const std::optional<std::string>& examId,
                                                 const std::optional<std::string>& paperId,
                                                 const std::vector<QZQuestion>& questions,
                                                 const std::optional<std::string>& objScore,
                                                 std::function<void(const std::string&)> success, Failure failure) {
  // The upload list and the answer text are built in one pass over the same forms, so the digest
  // covers exactly the answers that are sent. The digest matches what answerDigest computes.
  nlohmann::json answerList = nlohmann::json::array();
  std::string answers;
  for (const QZQuestion& question : questions) {
    nlohmann::json form = question.dictionary();
    if (const nlohmann::json* answer = member(form, "answer")) answers += textOf(*answer);
    answerList.push_back(std::move(form));
  }
  const std::string digest = Encryption::md5EncryptWithString(answers, kAppKey);
  // An absent objScore is sent as "". The answer list is nested as a JSON array, not as text.
  const nlohmann::json body = nlohmann::json::array({userIdText(), udidText(), valueOrEmpty(examId),
                                                     valueOrEmpty(paperId), valueOrEmpty(objScore), answerList,
                                                     digest});
  return requestWithDestinationTarget(
      kTarget, "qzdeck.appservie.answerhandler.upanswer", body,
      [success, failure](const nlohmann::json& payload) { judgeCode(payload, "data", success, failure); }, failure);
}

QZHTTPEngine::Operation QZHTTPEngine::signupWithExamId(const std::optional<std::string>& examId,
                                                       std::function<void(const nlohmann::json&)> success,
                                                       Failure failure) {
  // The payload reaches success unchanged, even when it carries an error code of its own; only the
  // engine calls failure here.
  return requestWithDestinationTarget(kTarget, "exam.app.service.signupexam",
                                      nlohmann::json::array({valueOrEmpty(examId), userIdText()}), std::move(success),
                                      std::move(failure));
}

QZHTTPEngine::Operation QZHTTPEngine::getExamPlatformWithExam(const std::optional<std::string>& examId,
                                                              long long examType,
                                                              std::function<void(const nlohmann::json&)> success,
                                                              Failure failure) {
  // examType goes as decimal text; for example, 1 is sent as "1".
  return requestWithDestinationTarget(
      kTarget, "qzdeck.appservice.myexam.getexamplatform",
      nlohmann::json::array({userIdText(), valueOrEmpty(examId), std::to_string(examType)}), std::move(success),
      std::move(failure));
}

QZHTTPEngine::Operation QZHTTPEngine::requestServerMaintenanceStatusWithDestinationTarget(
    const std::optional<std::string>& target, std::function<void(const std::optional<nlohmann::json>&)> completion,
    Failure failure) {
  const std::string key = target.value_or(kAppId);
  // A plain GET outside the gateway, sent with a null body.
  return engine_->requestWithUrl(
      ServerConfig::join(ServerConfig::current().portalBase, "maintain_notice.json"), nullptr, "GET",
      [completion, key](const nlohmann::json& reply) {
        if (!completion) return;
        // member() returns null for a reply that is not an object as well as for a missing key, so
        // both give nullopt. key is captured by value because `target` need not outlive the
        // request.
        const nlohmann::json* value = member(reply, key.c_str());
        completion(value ? std::optional<nlohmann::json>(*value) : std::nullopt);
      },
      std::move(failure));
}

std::shared_ptr<platform::HttpOperation> QZHTTPEngine::downloadFileFromUrl(
    const std::string& url, const std::string& path, std::function<void(double)> progress,
    std::function<void(const nlohmann::json&)> completion, std::function<void(const KELRequestError&)> error,
    std::optional<std::uint64_t> maxBytes) {
  return engine_->downloadFileFromUrl(url, path, std::move(progress), std::move(completion), std::move(error),
                                      maxBytes);
}

std::string QZHTTPEngine::photoUrlWithPhoto(const std::string& photo) {
  // Joined with one "/" and no trimming or escaping, so a photo that begins with "/" yields a
  // double slash.
  return ServerConfig::current().userPortalBase + "/" + photo;
}

void QZHTTPEngine::updateSession() { engine_->updateSessionKey(); }

void QZHTTPEngine::autoUpdate() { engine_->autoUpdateWithAPPId(kAppId); }

std::string QZHTTPEngine::getIPAddress() {
  const std::string address = platform::device().ipv4Address();
  // An empty address becomes the literal "error", which takeExam then sends as its body's last
  // field.
  return address.empty() ? "error" : address;
}

}  // namespace quizdeck
