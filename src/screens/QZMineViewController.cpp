/*
 * Backs the personal page. create wires it to the shared HTTP engine and starts the first profile
 * fetch, and each appearance fetches again. A reply for the still-signed-in user updates the user
 * session and then, if the page still exists, stores the profile, rebuilds the three parallel row
 * tables in initData and starts the avatar download. Avatars arrive through the platform request
 * queue and are kept only when their image header passes the size checks; avatar() finds them by
 * the profile's current photo url. Row taps open action sheets whose tagged answers lead to
 * clearCache or the logout callback.
 */
#include "screens/QZMineViewController.h"

#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "platform/Platform.h"
#include "screens/QZAboutViewController.h"
#include "screens/QZQRCodeScanViewController.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

// The engine's shared instance is looked up on every call, not captured here.
QZMineViewController::UserInfoCall serviceUserInfo() {
  return [](const std::string& userId, std::function<void(const QZUser&)> success,
            std::function<void(const KELRequestError&)> failure) {
    QZHTTPEngine::sharedInstence().getUserInfoWithUserId(userId, std::move(success), std::move(failure));
  };
}

}  // namespace

std::shared_ptr<QZMineViewController> QZMineViewController::create(std::function<void()> logout) {
  auto page = std::make_shared<QZMineViewController>(serviceUserInfo(), std::move(logout));
  // The fetch starts only after make_shared: getUserInfo takes weak_from_this, which is empty
  // inside the constructor.
  page->getUserInfo();
  return page;
}

QZMineViewController::QZMineViewController(UserInfoCall userInfo, std::function<void()> logout)
    : userInfo_(std::move(userInfo)), logout_(std::move(logout)) {
  setTitle(kTitle);
  // The tab's navigation bar is drawn before the page first loads.
  addScanBtn([] { return std::make_shared<QZQRCodeScanViewController>(); });
  // Rows exist from the start, showing the stored display name and an empty account until a
  // profile arrives.
  initData();
}

QZMineViewController::~QZMineViewController() {
  if (avatarRequest_) avatarRequest_->cancel();
}

void QZMineViewController::viewWillAppear() { getUserInfo(); }

void QZMineViewController::initData() {
  const auto& session = QZUserManager::sharedInstence();
  const std::string name = session.displayName().value_or("");
  const std::string account = user_ ? user_->account.value_or("") : "";
  const std::string version = "v" + platform::device().bundleVersion();
  // The three tables have the same shape, with 1, 2 and 1 rows by section, so any position valid
  // in titles_ is valid in icons_ and values_. An empty icon name means no icon.
  icons_ = {{kUserIcon}, {kClearCacheIcon, kAboutIcon}, {""}};
  titles_ = {{name}, {kClearCacheTitle, kAboutTitle}, {kLogoutTitle}};
  values_ = {{account}, {"", version}, {""}};
}

void QZMineViewController::getUserInfo() {
  const std::optional<std::string> userId = QZUserManager::sharedInstence().userId();
  // With no signed-in user or an empty id, nothing is fetched and nothing is shown.
  if (!userId || userId->empty()) {
    log::debug("mine: no signed-in user, no profile to fetch");
    return;
  }
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  const std::string asked = *userId;
  userInfo_(
      asked,
      [weak, asked](const QZUser& user) {
        auto& session = QZUserManager::sharedInstence();
        // Signed out (or in as someone else) meanwhile: not this session's profile.
        if (session.userId() != asked) {
          log::debug("mine: dropping the profile of {}, no longer signed in", asked);
          return;
        }
        // The session keeps the profile even when the page is gone: the
        // result page reads it.
        session.setDisplayName(user.realName);
        session.setPhoneNum(user.mobile);
        session.setCompany(user.company);
        session.setOrganization(user.organization);
        // A reply that arrives after the page is gone has still updated the session above.
        auto self = weak.lock();
        if (!self) return;
        auto& page = static_cast<QZMineViewController&>(*self);
        page.user_ = user;
        page.initData();
        // The avatar load comes after user_ is set, because avatarUrl reads it.
        page.loadAvatar();
        page.notifyChanged();
      },
      [](const KELRequestError& error) { log::debug("mine: profile fetch failed: {} {}", error.messageCode, error.message); });
}

QZMineViewController::RowStyle QZMineViewController::rowStyle(std::size_t section) {
  if (section == 0) return RowStyle::user;
  if (section == 2) return RowStyle::centred;
  return RowStyle::value;
}

std::optional<std::filesystem::path> QZMineViewController::iconImage(std::size_t section, std::size_t row) const {
  // An out-of-range position or an empty name yields none without asking the theme.
  if (section >= icons_.size() || row >= icons_[section].size() || icons_[section][row].empty()) return std::nullopt;
  return OAKThemeManager::themeImage(icons_[section][row]);
}

std::string QZMineViewController::avatarUrl() const {
  if (!user_ || !user_->photo || user_->photo->empty()) return {};
  return QZHTTPEngine::photoUrlWithPhoto(*user_->photo);
}

const QZMineViewController::Avatar* QZMineViewController::avatar() const {
  const std::string url = avatarUrl();
  // The search compares urls, so after the photo url changes, avatars fetched earlier stay in
  // avatars_ but no longer match.
  for (const auto& avatar : avatars_) {
    if (avatar.url == url) return &avatar;
  }
  return nullptr;
}

void QZMineViewController::loadAvatar() {
  const std::string url = avatarUrl();
  // Nothing is loaded without a photo, when this url was the last one requested (in flight,
  // finished or failed), or when it is already kept.
  if (url.empty() || url == requestedAvatar_ || avatar()) return;
  requestedAvatar_ = url;
  // A request still running for an older url is cancelled, so only the latest photo's bytes
  // arrive.
  if (avatarRequest_) avatarRequest_->cancel();
  platform::HttpRequest request;
  request.url = url;
  request.maxDownloadBytes = kMaxAvatarBytes;
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  avatarRequest_ = platform::httpQueue().enqueue(
      std::move(request),
      [weak, url](const platform::HttpResponse& response) {
        // The captured url files the bytes under the address they were asked for, even if the
        // profile has changed since.
        if (auto self = weak.lock()) static_cast<QZMineViewController&>(*self).avatarArrived(url, response.text);
      },
      [url](const platform::HttpError& error) {
        log::debug("mine: avatar {} not loaded: {} {}", url, error.code, error.description);
      });
}

void QZMineViewController::avatarArrived(const std::string& url, const std::string& bytes) {
  // The request is cleared whether the picture is kept or refused.
  avatarRequest_.reset();
  const auto header = support::readImageHeader(bytes);
  if (!header) {
    log::warn("mine: avatar {} is no PNG or JPEG picture; not shown", url);
    return;
  }
  // Example: 2048×2048 is kept, while 2049×100 is refused.
  if (header->width > kMaxAvatarSide || header->height > kMaxAvatarSide) {
    log::warn("mine: avatar {} is {}x{} pixels, larger than an avatar; not shown", url, header->width, header->height);
    return;
  }
  avatars_.push_back(Avatar{url, *header, bytes});
  notifyChanged();
}

void QZMineViewController::didSelectRow(std::size_t section, std::size_t row) {
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  // Each sheet gets its own callback with its tag fixed in, holding the page only weakly.
  auto answer = [weak](int tag) {
    return [weak, tag](int index) {
      if (auto self = weak.lock()) static_cast<QZMineViewController&>(*self).actionSheetClickedButtonAtIndex(tag, index);
    };
  };
  if (section == 1 && row == 0) {
    platform::presenter().showActionSheet(kClearCacheQuestion, {kClearCacheButton}, kCancelButton,
                                          answer(kClearCacheSheetTag));
  } else if (section == 1 && row == 1) {
    if (OAKNavigationController* navigation = navigationController()) {
      navigation->pushViewController(std::make_shared<QZAboutViewController>(), true);
    }
  } else if (section == 2 && row == 0) {
    platform::presenter().showActionSheet(kLogoutQuestion, {kLogoutButton}, kCancelButton, answer(kLogoutSheetTag));
  }
}

void QZMineViewController::actionSheetClickedButtonAtIndex(int tag, int buttonIndex) {
  // Index 0 is the destructive button on both sheets; any other index ends here.
  if (buttonIndex != 0) return;  // "取消"
  if (tag == kClearCacheSheetTag) {
    clearCache();
  } else if (tag == kLogoutSheetTag) {
    if (logout_) {
      logout_();
    } else {
      log::debug("mine: nobody to sign out through");
    }
  }
}

void QZMineViewController::clearCache() {
  platform::presenter().showProgress(kClearing);
  // Only the ids the database reports as ended are cleared, so papers of exams still running stay.
  const std::vector<std::string> examIds = QZDatabase::sharedInstence().getEndedExams();
  log::debug("mine: clearing the papers of {} ended exams", examIds.size());
  QZFileManager::sharedInstence().clearCacheWithExamIds(
      examIds, [](const std::string&) { platform::presenter().showSuccess(kCleared); });
}

}  // namespace quizdeck
