#pragma once
// The one object through which the client reaches the network: signed
// service calls through the gateway, plain requests, file downloads and
// uploads, resource addresses and the version check.
//
// It owns the session: it mirrors the user id and session key of
// KELUserDefault, renews the key (never awaited, never de-duplicated) when it
// is stale before a call, when the gateway refuses it (HTTP 401/403), and
// when the application returns to the foreground, and turns every failure
// into a KELRequestError. Requests run on the installed platform's
// HttpQueue.
//
// Main thread only. Every callback is optional and runs on the main thread;
// every request returns the queued operation, which the caller may cancel
// (then neither callback runs).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "gateway/KELData.h"
#include "gateway/KELRequestError.h"
#include "gateway/KELRequestForms.h"
#include "gateway/KELUpgradeResult.h"
#include "platform/HttpQueue.h"
#include "platform/Presenter.h"

namespace quizdeck {

class KELHTTPEngine final {
 public:
  using Operation = std::shared_ptr<platform::HttpOperation>;
  using ErrorBlock = std::function<void(const KELRequestError&)>;
  using DataBlock = std::function<void(const KELData&)>;
  using CookedBlock = std::function<void(const KELDataBody&)>;
  using JsonBlock = std::function<void(const nlohmann::json&)>;
  using TextBlock = std::function<void(const std::string&)>;
  using ProgressBlock = std::function<void(double)>;
  using UploadBlock = std::function<void(const std::optional<nlohmann::json>& file)>;
  using UpgradeBlock = std::function<void(const KELUpgradeResult&)>;

  // The notification the shell posts when the application is about to
  // return to the foreground.
  static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
  static constexpr const char* kDefaultSnapshot = "snapshot";
  static constexpr const char* kDefaultDomain = "vantor";
  // Used until setAutoUpdateUrl() names the auto-update server.
  static constexpr const char* kDefaultAutoUpdateUrl = "http://127.0.0.1:8765/Check";

  KELHTTPEngine() = default;
  ~KELHTTPEngine();
  KELHTTPEngine(const KELHTTPEngine&) = delete;
  KELHTTPEngine& operator=(const KELHTTPEngine&) = delete;

  // The shared engine, made and initialised (initEngine) on first use.
  static KELHTTPEngine& sharedEngine();

  // Copies user id and session key from KELUserDefault, follows their
  // changes, and renews the key on the foreground notification.
  void initEngine();
  // Stores the configuration; an absent snapshot label means "snapshot".
  void setAppKey(const std::string& appKey, const std::string& appId, const std::string& gatewayUrl,
                 const std::optional<std::string>& snapshot = std::nullopt);

  const std::string& appKey() const { return appKey_; }
  const std::string& appId() const { return appId_; }
  const std::string& gatewayUrl() const { return gatewayUrl_; }
  const std::string& snapshot() const { return snapshot_; }
  const std::optional<std::string>& userId() const { return userId_; }
  const std::optional<std::string>& sessionKey() const { return sessionKey_; }

  // --- Session key ---
  // An absent or empty key is ignored; otherwise it becomes the engine's key
  // and is stored (with the current time) in KELUserDefault.
  void setSessionKey(const std::optional<std::string>& sessionKey);
  // Starts a renewal and does not wait for it.
  void updateSessionKey();
  // Asks the gateway for a new key. Without a user id nothing is sent,
  // neither callback runs and the result is null. On success the reply text
  // becomes the key (unless empty) and the completion receives "success"; on
  // failure "获取sessionKey失败:<error>" is logged and the error callback
  // receives the HTTP status or URL-loading code with its description.
  Operation getSessionKeyWithCompletionBlock(TextBlock completion, ErrorBlock error);

  // --- Service calls ---
  // The signed service-call address for the payload, built with the key
  // stored in KELUserDefault now.
  std::string requestUrlWithDestinationTarget(const std::string& target, const std::string& service,
                                              const nlohmann::json& payload);
  // Sends a service call (renewing a stale key first, without waiting: the
  // call carries the key held now). The completion receives the whole reply.
  // Every transport failure, including HTTP 400-599, gives -123456 "网络连接
  // 不可用，请稍后重试"; 401 and 403 also start a renewal.
  Operation requestWithDestinationTarget(const std::string& target, const std::string& service,
                                         const nlohmann::json& payload, DataBlock completion, ErrorBlock error);
  // The same call judged by its reply: message_code 10000 gives the body to
  // `cooked`; any other code gives the error with that code and the header's
  // description.
  Operation requestWithDestinationTarget(const std::string& target, const std::string& service,
                                         const nlohmann::json& payload, CookedBlock cooked, ErrorBlock error);
  // The sign-on service call (target "6", "cas.certificate.dologin").
  Operation loginWithUserName(const std::optional<std::string>& userName, const std::optional<std::string>& password,
                              CookedBlock cooked, ErrorBlock error);

  // --- Plain requests ---
  // A request to an absolute address; `params` (an object, or null) go into
  // the query of a GET or the form body otherwise. The completion receives
  // the reply as JSON when it is an object or array, otherwise as a JSON
  // text holding the reply text; the error callback the status or URL-loading
  // code with its description.
  Operation requestWithUrl(const std::string& url, const nlohmann::json& params, const std::string& httpMethod,
                           JsonBlock completion, ErrorBlock error);

  // --- Files ---
  // GETs `url`, APPENDING the body to the file at `path` (an existing file
  // is extended). A body cut short is an error (-1005). Progress is the
  // fraction received. The completion receives the reply as for
  // requestWithUrl (empty text: the body went to the file). The body may be
  // at most `maxBytes` long (absent: the queue's default cap); a longer one,
  // or one that would leave the data disk short of its free-space margin,
  // fails (-1103 / 640) and a failed download takes back what it appended.
  Operation downloadFileFromUrl(const std::string& url, const std::string& path, ProgressBlock progress,
                                JsonBlock completion, ErrorBlock error,
                                std::optional<std::uint64_t> maxBytes = std::nullopt);
  // Posts one file as multipart/form-data with the fields "app_id",
  // "domain", "creator" and "resource_type" (empty when absent) and the file
  // part "myfile". Held while the network is down. The completion receives
  // the first entry of the reply's "files" array, or nothing.
  Operation uploadFileToUrl(const std::string& url, const std::string& fileData, const std::string& fileName,
                            const std::optional<std::string>& resourceType, ProgressBlock progress,
                            const std::optional<std::string>& appId, const std::optional<std::string>& domain,
                            const std::optional<std::string>& userId, UploadBlock completion, ErrorBlock error);
  // The same with the engine's app id, the domain "vantor" and its user id.
  Operation uploadFileToUrl(const std::string& url, const std::string& fileData, const std::string& fileName,
                            const std::optional<std::string>& resourceType, ProgressBlock progress,
                            UploadBlock completion, ErrorBlock error);
  // Reads the file at `path` and uploads it under its last path component
  // ("file" when there is none). An unreadable file gives the error
  // -3000 (the file could not be read) without a request; the result is null.
  Operation uploadFileAtPathToUrl(const std::string& url, const std::string& path,
                                  const std::optional<std::string>& resourceType, ProgressBlock progress,
                                  UploadBlock completion, ErrorBlock error);
  // The reply of an upload server, cleaned of its escaping: every backslash
  // removed, then one surrounding pair of double quotes.
  static std::string cleanUploadReply(std::string text);

  // --- Resource addresses (token-protected, valid for eight days) ---
  std::string resourceUrlWithResourceId(const std::string& resourceId, const std::string& creator,
                                        const std::optional<std::string>& domain, const std::string& baseUrl);
  std::string imageUrlWithResourceId(const std::string& resourceId, const std::string& resolution,
                                     const std::string& baseUrl, const std::optional<std::string>& domain);
  // Picks the resolution from the size (width below 300 → 100 wide; else
  // height below 600 → 300; else 600; height in proportion). A negative
  // size logs "切图宽高不能小于0" and gives nothing; so does a width of 0,
  // which has no proportion.
  std::optional<std::string> imageUrlWithResourceId(const std::string& resourceId, double width, double height,
                                                    const std::string& baseUrl,
                                                    const std::optional<std::string>& domain);

  // --- Version check ---
  // <autoUpdateUrl>/<appId>/<ipad|iphone>.
  std::string autoUpdateUrlWithAPPId(const std::string& appId);
  Operation autoUpdateWithAPPId(const std::string& appId, UpgradeBlock completion, ErrorBlock error);
  // Checks and, when the newest build differs from this one and no upgrade
  // alert is up, offers the update in an alert ("更新版本", and "下次再说"
  // unless the update is enforced). Failures are silent.
  Operation autoUpdateWithAPPId(const std::string& appId);
  // A button of the upgrade alert. Only the alert held in upgradeAlertView
  // counts; index 0 opens the installation manifest (http or https only).
  void alertViewClickedButtonAtIndex(platform::AlertId alert, int buttonIndex);

  void setAutoUpdateUrl(const std::optional<std::string>& url) { autoUpdateUrl_ = url; }
  const std::optional<std::string>& autoUpdateUrl() const { return autoUpdateUrl_; }
  const std::optional<std::string>& plistUrl() const { return plistUrl_; }
  const std::optional<platform::AlertId>& upgradeAlertView() const { return upgradeAlertView_; }
  bool shouldShowUpgradeAlert() const { return shouldShowUpgradeAlert_; }

 private:
  KELRequestForms::ServiceCall buildServiceCall(const std::string& target, const std::string& service,
                                                const nlohmann::json& payload);
  void handleUpgradeResult(const KELUpgradeResult& result);

  std::string appKey_;
  std::string appId_;
  std::string gatewayUrl_;
  std::string snapshot_ = kDefaultSnapshot;
  std::optional<std::string> userId_;
  std::optional<std::string> sessionKey_;
  std::optional<std::string> autoUpdateUrl_;
  std::optional<std::string> plistUrl_;
  std::optional<platform::AlertId> upgradeAlertView_;
  bool shouldShowUpgradeAlert_ = true;
  bool initialised_ = false;
  int userIdObserver_ = 0;
  int sessionKeyObserver_ = 0;
  // Lets queued callbacks notice that the engine is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quizdeck
