#pragma once
// The personal page ("我", the third tab): who is signed in (avatar, name),
// clearing the cached papers of long-finished exams, the about screen and
// signing out.
//
// Rows, by section: 0 the user (stored display name; the fetched account as
// value, empty until fetched); 1 "清除应用缓存", "关于Quizdeck" ("v<build>");
// 2 "退出当前账号". Every time the page is made and every time it appears it
// fetches the signed-in user's profile; on success the name, phone, company
// and organisation go into the user session (QZUserManager) and the rows are
// rebuilt; a failed fetch changes nothing and shows nothing. A reply for a
// user who is no longer the signed-in one is dropped.
//
// The avatar: once the profile names a photo, the page fetches it through
// the platform's request queue (its time-outs; at most kMaxAvatarBytes) and
// keeps it only when its content is a PNG or JPEG of at most kMaxAvatarSide
// pixels a side, so the shell decodes nothing else. Fetched avatars are kept
// by the page, which lives as long as the signed-in session's tabs: nothing
// of one user's pictures is left for the next.
//
// Clearing the cache and signing out each ask first through an action sheet
// of the platform; "取消" does nothing. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/QZUser.h"
#include "platform/HttpQueue.h"
#include "support/ImageHeader.h"
#include "gateway/KELRequestError.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class QZMineViewController final : public OAKTemplateViewController {
 public:
  // Fetches the profile of `userId`; exactly one callback runs, on the main thread.
  using UserInfoCall = std::function<void(const std::string& userId, std::function<void(const QZUser&)> success,
                                          std::function<void(const KELRequestError&)> failure)>;

  static constexpr const char* kTitle = "我";
  static constexpr const char* kUserIcon = "me/default_user";
  static constexpr const char* kClearCacheIcon = "me/me_icon_garbage";
  static constexpr const char* kAboutIcon = "me/me_icon_about";
  static constexpr const char* kClearCacheTitle = "清除应用缓存";
  static constexpr const char* kAboutTitle = "关于Quizdeck";
  static constexpr const char* kLogoutTitle = "退出当前账号";
  static constexpr const char* kClearCacheQuestion = "清除应用缓存会删除所有考试结束的试卷，确定清除？";
  static constexpr const char* kClearCacheButton = "清除";
  static constexpr const char* kLogoutQuestion = "确定退出当前账号";
  static constexpr const char* kLogoutButton = "确定";
  static constexpr const char* kCancelButton = "取消";
  static constexpr const char* kClearing = "清理中...";
  static constexpr const char* kCleared = "清理缓存成功";
  // The tags that tell the two sheets apart in actionSheetClickedButtonAtIndex.
  static constexpr int kClearCacheSheetTag = 263677;
  static constexpr int kLogoutSheetTag = 23144;

  enum class RowStyle { user, value, centred };

  // A page that fetches through the exam service client, already asked to
  // fetch the profile (as every page is when it is made).
  static std::shared_ptr<QZMineViewController> create(std::function<void()> logout);
  // A page fetching through `userInfo` (tests, other transports); it has not
  // fetched yet. `logout` signs out (the application delegate's logout).
  QZMineViewController(UserInfoCall userInfo, std::function<void()> logout);
  ~QZMineViewController() override;

  // Rebuilds the three row tables from the stored profile and `user`.
  void initData();
  // Fetches the signed-in user's profile (see above).
  void getUserInfo();

  // The row tables, by section then row: theme image names (empty: none),
  // titles and values.
  const std::vector<std::vector<std::string>>& icons() const { return icons_; }
  const std::vector<std::vector<std::string>>& titles() const { return titles_; }
  const std::vector<std::vector<std::string>>& values() const { return values_; }
  std::size_t numberOfSections() const { return titles_.size(); }
  std::size_t numberOfRows(std::size_t section) const { return section < titles_.size() ? titles_[section].size() : 0; }
  static RowStyle rowStyle(std::size_t section);
  static double rowHeight(std::size_t section) { return section == 0 ? 80 : 44; }
  static constexpr double kFooterHeight = 40;
  static constexpr double kHeaderHeight = 0;
  static constexpr double kAvatarCornerRadius = 25;
  // The icon's file in the current theme, or none.
  std::optional<std::filesystem::path> iconImage(std::size_t section, std::size_t row) const;

  // The last fetched profile, or none.
  const std::optional<QZUser>& user() const { return user_; }
  // Where the avatar is loaded from: the photo address of the fetched
  // profile; empty until then (the placeholder kUserIcon shows).
  std::string avatarUrl() const;

  static constexpr std::uint64_t kMaxAvatarBytes = 2 * 1024 * 1024;
  static constexpr std::uint32_t kMaxAvatarSide = 2048;
  // The avatar picture of avatarUrl(), checked as above; none until it has
  // arrived (or when it was refused).
  struct Avatar {
    std::string url;
    support::ImageHeader header;
    std::string bytes;
  };
  const Avatar* avatar() const;

  // A row was chosen (see the sheets above); section 0 does nothing.
  void didSelectRow(std::size_t section, std::size_t row);
  // The sheets' shared answer: `tag` tells which sheet, index 0 the
  // destructive button.
  void actionSheetClickedButtonAtIndex(int tag, int buttonIndex);

 protected:
  void viewWillAppear() override;

 private:
  void clearCache();
  void loadAvatar();
  void avatarArrived(const std::string& url, const std::string& bytes);

  UserInfoCall userInfo_;
  std::function<void()> logout_;
  std::vector<std::vector<std::string>> icons_;
  std::vector<std::vector<std::string>> titles_;
  std::vector<std::vector<std::string>> values_;
  std::optional<QZUser> user_;
  std::vector<Avatar> avatars_;  // every avatar fetched in this session
  std::string requestedAvatar_;
  std::shared_ptr<platform::HttpOperation> avatarRequest_;
};

}  // namespace quizdeck
