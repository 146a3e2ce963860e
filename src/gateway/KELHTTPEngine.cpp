/*
 * Implements the shared gateway client. It holds the app key, app id, gateway URL and snapshot
 * from setAppKey, and keeps the user id and session key in step with KELUserDefault through
 * observers. Service calls are signed through KELRequestForms and queued on the shared HTTP queue.
 * Plain requests, downloads, uploads, resource and image addresses and the version check go
 * through the same queue. The session key is renewed when the app returns to the foreground,
 * before a call when the defaults report it stale, and after a 401 or 403. Callbacks that touch
 * the engine check an alive_ token, which the destructor ends first.
 */
#include "gateway/KELHTTPEngine.h"

#include <cmath>
#include <filesystem>

#include "gateway/Encryption.h"
#include "gateway/KELUserDefault.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/FileUtil.h"
#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {
namespace {

// The target and service name of the login call, passed unchanged to requestWithDestinationTarget.
constexpr const char* kLoginTarget = "6";
constexpr const char* kLoginService = "cas.certificate.dologin";

// Keeps the HTTP or URL-loading code and its description as they are.
KELRequestError errorFromHttp(const platform::HttpError& error) {
  return KELRequestError{error.code, error.description};
}

// Service calls report every transport failure with this generic code and message, in place of the
// HTTP one.
KELRequestError networkError() { return KELRequestError{requestcode::kNetwork, kNetworkErrorMessage}; }

// The reply as the plain-request callers receive it: the decoded object or
// array, otherwise the text.
nlohmann::json replyValue(const platform::HttpResponse& response) {
  // Decoded JSON is preferred; only a reply that was not decoded is passed on as its text.
  if (response.json) return *response.json;
  return response.text;
}

// Queues a plain request: the completion receives the reply value, the error
// callback the HTTP or URL-loading code with its description.
std::shared_ptr<platform::HttpOperation> enqueuePlain(platform::HttpRequest request, KELHTTPEngine::JsonBlock completion,
                                               KELHTTPEngine::ErrorBlock error) {
  // Either callback may be empty, and an empty one is simply not called.
  return platform::httpQueue().enqueue(
      std::move(request),
      [completion = std::move(completion)](const platform::HttpResponse& response) {
        if (completion) completion(replyValue(response));
      },
      [error = std::move(error)](const platform::HttpError& failure) {
        if (error) error(errorFromHttp(failure));
      });
}

}  // namespace

KELHTTPEngine& KELHTTPEngine::sharedEngine() {
  static platform::SharedInstance<KELHTTPEngine> instance;
  // The factory runs initEngine before handing the engine over, so observers and cached values are
  // set up before first use.
  return instance.get([] {
    auto engine = std::make_unique<KELHTTPEngine>();
    engine->initEngine();
    return engine;
  });
}

KELHTTPEngine::~KELHTTPEngine() {
  // Ending the token first makes any queued callback that holds one see the engine as gone and
  // leave its state alone.
  alive_.end();
  // An engine whose initEngine never ran registered no observers, so there is nothing to remove.
  if (!initialised_) return;
  // The shared defaults and the notification center may already be gone during shutdown, so each
  // is checked before it is used.
  if (KELUserDefault::hasSharedUserDefault()) {
    auto& defaults = KELUserDefault::sharedUserDefault();
    defaults.removeObserver(userIdObserver_);
    defaults.removeObserver(sessionKeyObserver_);
  }
  if (platform::isInstalled() && platform::current().notificationCenter) {
    events::stopObserving(platform::notificationCenter(), this);
  }
}

void KELHTTPEngine::initEngine() {
  // A second call returns at once, so observers are never registered twice.
  if (initialised_) return;
  initialised_ = true;
  auto& defaults = KELUserDefault::sharedUserDefault();
  // The values are read once here, and after that the observers keep userId_ and sessionKey_ in
  // step with the defaults.
  userId_ = defaults.userId();
  sessionKey_ = defaults.sessionKey();
  // These closures capture this, which is why the destructor removes both observers.
  userIdObserver_ = defaults.addUserIdObserver([this](const std::optional<std::string>& value) { userId_ = value; });
  sessionKeyObserver_ =
      defaults.addSessionKeyObserver([this](const std::optional<std::string>& value) { sessionKey_ = value; });
  // Each return to the foreground fetches a fresh session key.
  events::observe<events::ApplicationWillEnterForeground>(platform::notificationCenter(), this,
                                                         [this](const auto&) { updateSessionKey(); });
}

void KELHTTPEngine::setAppKey(const std::string& appKey, const std::string& appId, const std::string& gatewayUrl,
                              const std::optional<std::string>& snapshot) {
  appKey_ = appKey;
  appId_ = appId;
  gatewayUrl_ = gatewayUrl;
  // With no snapshot given, kDefaultSnapshot is used.
  snapshot_ = snapshot.value_or(kDefaultSnapshot);
}

// --- Session key ---

void KELHTTPEngine::setSessionKey(const std::optional<std::string>& sessionKey) {
  // An absent or empty key is ignored, so the current key stays.
  if (!sessionKey || sessionKey->empty()) return;
  // A key that fails the form check is refused and logged, and both copies stay as they were.
  if (!KELRequestForms::isWellFormedSessionKey(*sessionKey)) {
    log::warn("a session key of unexpected form was refused");
    return;
  }
  // The new key is stored in the engine and in the shared defaults, where buildServiceCall reads
  // it back.
  sessionKey_ = sessionKey;
  KELUserDefault::sharedUserDefault().setSessionKey(sessionKey);
}

// Fire and forget: with no callbacks, a failure is only logged.
void KELHTTPEngine::updateSessionKey() { getSessionKeyWithCompletionBlock(nullptr, nullptr); }

KELHTTPEngine::Operation KELHTTPEngine::getSessionKeyWithCompletionBlock(TextBlock completion, ErrorBlock error) {
  // With no signed-in user, nothing is queued, null is returned and neither callback is called.
  if (!userId_ || userId_->empty()) return nullptr;
  platform::HttpRequest request;
  request.method = "GET";
  // The URL carries the current time in milliseconds since 1970, together with the app id, user id
  // and app key.
  request.url = KELRequestForms::sessionKeyUrl(gatewayUrl_, appId_, *userId_, appKey_,
                                               KELRequestForms::millisecondsSince1970(platform::clock().now()));
  const auto token = alive_.token();
  return platform::httpQueue().enqueue(
      std::move(request),
      [this, token, completion, error](const platform::HttpResponse& response) {
        // After the engine is gone, the reply is dropped and neither callback runs.
        if (!token.alive()) return;
        // An empty reply skips this check; setSessionKey then ignores it, so the old key stays and
        // completion still receives "success".
        if (!response.text.empty() && !KELRequestForms::isWellFormedSessionKey(response.text)) {
          // Not the gateway speaking (a captive portal's page, a proxy's
          // error text): keep the old key and report the bad reply.
          const platform::HttpError failure{platform::http_error::kBadServerResponse,
                                            platform::http_error::description(platform::http_error::kBadServerResponse),
                                            std::nullopt};
          log::debug("获取sessionKey失败:{}", failure.description);
          if (error) error(errorFromHttp(failure));
          return;
        }
        // setSessionKey checks the form again and then stores the key in both places.
        setSessionKey(response.text);
        if (completion) completion("success");
      },
      [error](const platform::HttpError& failure) {
        log::debug("获取sessionKey失败:{}", failure.description);
        if (error) error(errorFromHttp(failure));
      });
}

// --- Service calls ---

KELRequestForms::ServiceCall KELHTTPEngine::buildServiceCall(const std::string& target, const std::string& service,
                                                             const nlohmann::json& payload) {
  // Another part of the client may have stored a newer key.
  sessionKey_ = KELUserDefault::sharedUserDefault().sessionKey();
  // With no session key, an empty one is sent.
  KELRequestForms::ServiceCallParams params;
  params.gatewayUrl = gatewayUrl_;
  params.sessionKey = sessionKey_.value_or("");
  params.appId = appId_;
  params.appKey = appKey_;
  params.target = target;
  params.service = service;
  params.snapshot = snapshot_;
  return KELRequestForms::serviceCall(params, payload);
}

std::string KELHTTPEngine::requestUrlWithDestinationTarget(const std::string& target, const std::string& service,
                                                           const nlohmann::json& payload) {
  // Only the URL is returned; the body and content type that were built are discarded.
  return buildServiceCall(target, service, payload).url;
}

KELHTTPEngine::Operation KELHTTPEngine::requestWithDestinationTarget(const std::string& target,
                                                                     const std::string& service,
                                                                     const nlohmann::json& payload,
                                                                     DataBlock completion, ErrorBlock error) {
  // A stale key is renewed for later calls; this one goes out with the key
  // held now.
  if (KELUserDefault::sharedUserDefault().shouldUpdateSessionKey()) updateSessionKey();
  // Any renewal started above runs asynchronously, so this call is built with the key held now.
  const KELRequestForms::ServiceCall call = buildServiceCall(target, service, payload);
  platform::HttpRequest request;
  request.method = "POST";
  request.url = call.url;
  request.body = call.body;
  request.contentType = call.contentType;
  // The token lets the failure path renew the key only while the engine is alive.
  const auto token = alive_.token();
  return platform::httpQueue().enqueue(
      std::move(request),
      [completion](const platform::HttpResponse& response) {
        if (!completion) return;
        // A decoded JSON reply is used directly; otherwise fromResponseText turns the text into a
        // reply whose outcome is an error.
        completion(response.json ? KELData(*response.json) : KELData::fromResponseText(response.text));
      },
      [this, token, error](const platform::HttpError& failure) {
        // The gateway refuses a stale or unknown session key with 401/403.
        if ((failure.code == 401 || failure.code == 403) && token.alive()) updateSessionKey();
        // A 401 or 403 first starts a key renewal (only while the engine lives); the caller always
        // receives networkError, never the HTTP code.
        if (error) error(networkError());
      });
}

KELHTTPEngine::Operation KELHTTPEngine::requestWithDestinationTarget(const std::string& target,
                                                                     const std::string& service,
                                                                     const nlohmann::json& payload,
                                                                     CookedBlock cooked, ErrorBlock error) {
  return requestWithDestinationTarget(
      target, service, payload,
      DataBlock([cooked, error](const KELData& data) {
        // Gateway-level failures reach error through outcome; transport failures reach it directly
        // from the inner overload.
        auto outcome = data.outcome();
        if (auto* body = std::get_if<KELDataBody>(&outcome)) {
          if (cooked) cooked(*body);
        } else if (error) {
          error(std::get<KELRequestError>(outcome));
        }
      }),
      error);
}

KELHTTPEngine::Operation KELHTTPEngine::loginWithUserName(const std::optional<std::string>& userName,
                                                          const std::optional<std::string>& password,
                                                          CookedBlock cooked, ErrorBlock error) {
  // The password is uppercased and prefixed before hashing. For example, "abc" becomes
  // "VANTOR#ABC", and its lowercase MD5 hex is sent.
  const std::string signedText = "VANTOR#" + support::toUpper(password.value_or(""));
  // The payload is a three-element array; an absent user name or password is sent as empty text.
  const nlohmann::json payload = nlohmann::json::array(
      {"vantor", userName.value_or(""), Encryption::md5String(signedText).value_or("")});
  return requestWithDestinationTarget(kLoginTarget, kLoginService, payload, std::move(cooked), std::move(error));
}

// --- Plain requests ---

KELHTTPEngine::Operation KELHTTPEngine::requestWithUrl(const std::string& url, const nlohmann::json& params,
                                                       const std::string& httpMethod, JsonBlock completion,
                                                       ErrorBlock error) {
  platform::HttpRequest request;
  // An empty method means GET.
  request.method = httpMethod.empty() ? "GET" : httpMethod;
  request.url = url;
  // Only an object's members become parameters, each value converted to text by jsonText; null, as
  // sent by the version check, adds none.
  if (params.is_object()) {
    for (const auto& [key, value] : params.items()) request.params.emplace_back(key, support::jsonText(value));
  }
  return enqueuePlain(std::move(request), std::move(completion), std::move(error));
}

// --- Files ---

KELHTTPEngine::Operation KELHTTPEngine::downloadFileFromUrl(const std::string& url, const std::string& path,
                                                            ProgressBlock progress, JsonBlock completion,
                                                            ErrorBlock error, std::optional<std::uint64_t> maxBytes) {
  platform::HttpRequest request;
  request.method = "GET";
  request.url = url;
  // The reply body goes to the file at path, and maxBytes, when set, caps the size of the
  // download.
  request.outputPath = path;
  request.maxDownloadBytes = maxBytes;
  request.downloadProgress = std::move(progress);
  return enqueuePlain(std::move(request), std::move(completion), std::move(error));
}

std::string KELHTTPEngine::cleanUploadReply(std::string text) {
  // Every backslash is removed, even one inside a value. For example, the reply "{\"files\":[]}"
  // becomes {"files":[]} after the quotes are stripped below.
  std::erase(text, '\\');
  // The upload server wraps its JSON in a quoted, escaped text.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

KELHTTPEngine::Operation KELHTTPEngine::uploadFileToUrl(
    const std::string& url, const std::string& fileData, const std::string& fileName,
    const std::optional<std::string>& resourceType, ProgressBlock progress, const std::optional<std::string>& appId,
    const std::optional<std::string>& domain, const std::optional<std::string>& userId, UploadBlock completion,
    ErrorBlock error) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = url;
  // The form fields go out with an absent value as empty text.
  request.params = {{"app_id", appId.value_or("")},
                    {"domain", domain.value_or("")},
                    {"creator", userId.value_or("")},
                    {"resource_type", resourceType.value_or("")}};
  // The file travels as a single part named "myfile", always typed as octet-stream.
  request.fileParts = {{"myfile", fileName, "application/octet-stream", fileData}};
  request.freezable = true;
  request.uploadProgress = std::move(progress);
  return platform::httpQueue().enqueue(
      std::move(request),
      [completion](const platform::HttpResponse& response) {
        if (!completion) return;
        // completion is always called: with the first element of "files" when the cleaned reply is
        // an object holding a non-empty array of that name, otherwise with nothing.
        const auto decoded = platform::http::decodeJsonContainer(cleanUploadReply(response.text));
        std::optional<nlohmann::json> first;
        if (decoded && decoded->is_object()) {
          const auto files = decoded->find("files");
          if (files != decoded->end() && files->is_array() && !files->empty()) first = files->front();
        }
        completion(first);
      },
      [error](const platform::HttpError& failure) {
        if (error) error(errorFromHttp(failure));
      });
}

KELHTTPEngine::Operation KELHTTPEngine::uploadFileToUrl(const std::string& url, const std::string& fileData,
                                                        const std::string& fileName,
                                                        const std::optional<std::string>& resourceType,
                                                        ProgressBlock progress, UploadBlock completion,
                                                        ErrorBlock error) {
  // This form fills in the engine's app id, kDefaultDomain and the current user id as the creator.
  return uploadFileToUrl(url, fileData, fileName, resourceType, std::move(progress), appId_,
                         std::string(kDefaultDomain), userId_, std::move(completion), std::move(error));
}

KELHTTPEngine::Operation KELHTTPEngine::uploadFileAtPathToUrl(const std::string& url, const std::string& path,
                                                              const std::optional<std::string>& resourceType,
                                                              ProgressBlock progress, UploadBlock completion,
                                                              ErrorBlock error) {
  // The whole file is read into memory before the upload is queued.
  const auto data = support::readFile(path);
  if (!data) {
    if (error) {
      // The failure is posted to the main loop, so error runs after this call has returned, just
      // as queued failures do; the operation is null.
      platform::mainLoop().post([error] {
        error(KELRequestError{platform::http_error::kCannotOpenFile,
                              platform::http_error::description(platform::http_error::kCannotOpenFile)});
      });
    }
    return nullptr;
  }
  std::string fileName = std::filesystem::path(path).filename().string();
  // A path ending in a separator has an empty file name, for example "dir/", and is then uploaded
  // as "file".
  if (fileName.empty()) fileName = "file";
  return uploadFileToUrl(url, *data, fileName, resourceType, std::move(progress), std::move(completion),
                         std::move(error));
}

// --- Resource addresses ---

std::string KELHTTPEngine::resourceUrlWithResourceId(const std::string& resourceId, const std::string& creator,
                                                     const std::optional<std::string>& domain,
                                                     const std::string& baseUrl) {
  return KELResourceToken::resourceUrl(resourceId, creator, domain, baseUrl);
}

std::string KELHTTPEngine::imageUrlWithResourceId(const std::string& resourceId, const std::string& resolution,
                                                  const std::string& baseUrl,
                                                  const std::optional<std::string>& domain) {
  // The creator is the current user id, or empty text when no user is signed in.
  return KELResourceToken::imageUrl(resourceId, userId_.value_or(""), resolution, baseUrl, domain);
}

std::optional<std::string> KELHTTPEngine::imageUrlWithResourceId(const std::string& resourceId, double width,
                                                                 double height, const std::string& baseUrl,
                                                                 const std::optional<std::string>& domain) {
  const auto resolution = KELResourceToken::resolutionForSize(width, height);
  // When no resolution fits the given size, no URL is built.
  if (!resolution) return std::nullopt;
  return imageUrlWithResourceId(resourceId, *resolution, baseUrl, domain);
}

// --- Version check ---

std::string KELHTTPEngine::autoUpdateUrlWithAPPId(const std::string& appId) {
  // kDefaultAutoUpdateUrl is filled in on first use when no address was set.
  if (!autoUpdateUrl_) autoUpdateUrl_ = kDefaultAutoUpdateUrl;
  // For example, app id "123" on a phone gives "<base>/123/iphone", and on a tablet
  // "<base>/123/ipad".
  return *autoUpdateUrl_ + "/" + appId + "/" + (platform::device().isTablet() ? "ipad" : "iphone");
}

KELHTTPEngine::Operation KELHTTPEngine::autoUpdateWithAPPId(const std::string& appId, UpgradeBlock completion,
                                                            ErrorBlock error) {
  // A null params value adds no query parameters, and the reply is wrapped as a KELUpgradeResult.
  return requestWithUrl(
      autoUpdateUrlWithAPPId(appId), nullptr, "GET",
      [completion](const nlohmann::json& reply) {
        if (completion) completion(KELUpgradeResult(reply));
      },
      std::move(error));
}

KELHTTPEngine::Operation KELHTTPEngine::autoUpdateWithAPPId(const std::string& appId) {
  const auto token = alive_.token();
  return autoUpdateWithAPPId(
      appId,
      [this, token](const KELUpgradeResult& result) {
        // The result reaches the upgrade prompt only while the engine lives; with a null error
        // callback, failures are dropped.
        if (token.alive()) upgradePrompt_.offer(result);
      },
      nullptr);
}

}  // namespace quizdeck
