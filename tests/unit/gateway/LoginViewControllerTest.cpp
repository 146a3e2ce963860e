// The sign-on screen against a scripted web view, a request queue answered by
// hand and switchable reachability.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gateway/CookieManager.h"
#include "gateway/KELLoginViewController.h"
#include "platform/CookieJar.h"
#include "platform/headless/ScriptedWebView.h"
#include "platform/headless/SwitchReachability.h"
#include "testing/HeadlessTest.h"
#include "platform/headless/ScriptedHttpQueue.h"
#include "platform/headless/HeadlessPorts.h"

#include "gateway/KELUserDefault.h"

namespace quizdeck {
namespace {

using platform::Cookie;
using platform::headless::ScriptedWebView;

// Shared addresses: the sign-on server's login page, and the gateway session page that is probed
// first and whose arrival counts as signing on.
constexpr const char* kLoginUrl = "https://sso.example.org/cas/login";
constexpr const char* kLoadingUrl = "http://gw.example.org/external-session/40007";
// The login page with domain, the percent-encoded session page as service, and the encoded login
// page as loginAction, ending in '&' exactly as formAddress builds it.
constexpr const char* kFormUrl =
    "https://sso.example.org/cas/login?domain=vantor"
    "&service=http%3A%2F%2Fgw.example.org%2Fexternal-session%2F40007"
    "&loginAction=https%3A%2F%2Fsso.example.org%2Fcas%2Flogin&";

// One recorded delegate call. Each field is optional because the controller may pass no id, name
// or password.
struct Success {
  std::optional<std::string> userId, userName, password;
};

// Records each success callback so tests can count sign-ons and inspect the identity handed over.
class RecordingDelegate final : public KELLoginViewControllerDelegate {
 public:
  void loginViewControllerDidLoginSuccess(KELLoginViewController&, const std::optional<std::string>& userId,
                                          const std::optional<std::string>& userName,
                                          const std::optional<std::string>& password) override {
    successes.push_back({userId, userName, password});
  }
  std::vector<Success> successes;
};

// Decodes an application/x-www-form-urlencoded body.
std::map<std::string, std::string> formDecode(const std::string& body) {
  // Turns '+' into a space and %XX into the byte of its two hex digits. A '%' with fewer than two
  // characters after it is kept as it is. Example: 'a%26b+c' becomes 'a&b c'.
  auto decode = [](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out.push_back(' ');
      } else if (text[i] == '%' && i + 2 < text.size()) {
        out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(text[i]);
      }
    }
    return out;
  };
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  // Splits on '&'. start may equal body.size(), so an empty body or a trailing '&' yields one
  // empty pair; that pair has no '=' and is skipped like any other pair without '='. A repeated
  // name keeps its last value.
  while (start <= body.size()) {
    const auto end = std::min(body.find('&', start), body.size());
    const std::string pair = body.substr(start, end - start);
    const auto eq = pair.find('=');
    if (eq != std::string::npos) fields[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

// Wires the scripted queue, a cookie jar on the test clock, the web-view factory and switchable
// reachability into platform() before the base SetUp runs.
class LoginViewControllerTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    platform().httpQueue = queue_;
    jar_ = std::make_shared<platform::CookieJar>(platform().clock);
    platform().cookieJar = jar_;
    platform().webViewFactory = views_;
    platform().reachability = reachability_;
    HeadlessTest::SetUp();
  }
  // The screen is released first, so its destruction (which cancels the probe and removes its
  // reachability observer) runs before the base teardown.
  void TearDown() override {
    screen_.reset();
    HeadlessTest::TearDown();
  }

  // Stores the remembered name and password under the controller's own keys. nullopt is passed
  // straight to setString.
  void remember(std::optional<std::string> name, std::optional<std::string> password) {
    prefs().setString(KELLoginViewController::kUserNameKey, name);
    prefs().setString(KELLoginViewController::kPasswordKey, password);
  }

  // Shows a sign-on screen the way start-up does and lets the probe answer.
  KELLoginViewController& show(bool isLogout = false, int probeStatus = 200) {
    screen_ = std::make_shared<KELLoginViewController>();
    screen_->setDelegate(&delegate_);
    screen_->setIsLogout(isLogout);
    screen_->setLoginUrl(kLoginUrl, kLoadingUrl);
    screen_->loadViewIfNeeded();
    if (probeStatus != 0) {
      EXPECT_TRUE(queue_->answer(kLoadingUrl, probeStatus));
      loop().runUntilIdle();
    }
    return *screen_;
  }
  // The web view most recently created by the factory. Each show() makes a new screen, and loading
  // it makes a new view.
  ScriptedWebView& view() { return *views_->last(); }
  // A sign-on page with both fields, as the form shows it.
  void showForm() {
    // Empty uname and pwd fields, then a finished load of the form address, give the controller
    // the point at which it fills remembered values.
    view().elements = {{"uname", ""}, {"pwd", ""}};
    view().navigate(kFormUrl);
    view().finish();
    loop().runUntilIdle();
  }
  // The fields are cleared after navigating but before finishing, so the session page finishes
  // with no form while the navigation still started from whatever page was shown.
  void arriveAt(const std::string& url) {
    view().navigate(url);
    view().elements.clear();  // the session page has no form
    view().finish(url);
    loop().runUntilIdle();
  }
  // Identity cookies come from the sign-on server's domain.
  void setCookie(const std::string& name, const std::string& value,
                 const std::string& domain = "sso.example.org") {
    Cookie cookie;
    cookie.name = name;
    cookie.value = value;
    cookie.domain = domain;
    jar_->setCookie(cookie);
  }

  // Members are initialised before SetUp, so SetUp can hand these shared objects to platform().
  std::shared_ptr<platform::headless::ScriptedHttpQueue> queue_ =
      std::make_shared<platform::headless::ScriptedHttpQueue>();
  std::shared_ptr<platform::CookieJar> jar_;
  std::shared_ptr<platform::headless::ScriptedWebViewFactory> views_ =
      std::make_shared<platform::headless::ScriptedWebViewFactory>();
  std::shared_ptr<platform::headless::SwitchReachability> reachability_ =
      std::make_shared<platform::headless::SwitchReachability>(true);
  RecordingDelegate delegate_;
  std::shared_ptr<KELLoginViewController> screen_;
};

// kFormUrl is exactly what formAddress builds from the login and session addresses.
TEST(LoginAddressTest, FormAddressEncodesBothAddresses) {
  EXPECT_EQ(KELLoginViewController::formAddress(kLoginUrl, kLoadingUrl), kFormUrl);
}

// Letters, digits, -_.!~*'() and ?=&;+$,@ are kept. ':' and '/' are encoded, as are '%', space,
// <>"#{}|\^`[] and each byte of non-ASCII text.
TEST(LoginAddressTest, EscapingKeepsLegalCharactersAndEncodesTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h:1/p", "http%3A%2F%2Fh%3A1%2Fp"},
      {"a b", "a%20b"},
      {"中", "%E4%B8%AD"},
      {"x?y=1&z=2;+$,@", "x?y=1&z=2;+$,@"},
      {"-_.!~*'()", "-_.!~*'()"},
      {"%<>\"#{}|\\^`[]", "%25%3C%3E%22%23%7B%7D%7C%5C%5E%60%5B%5D"},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(KELLoginViewController::escapeUrlComponent(text), escaped) << text;
  }
}

// No probe is sent with only the login address set. Once both are set and the view loads, one GET
// goes to the session page. Any reply, even 404, sets isRedirect, clears isProbing and makes the
// view load the form by GET without an alert.
TEST_F(LoginViewControllerTest, ProbesTheSessionPageThenRequestsTheForm) {
  screen_ = std::make_shared<KELLoginViewController>();
  screen_->setLoginUrl(kLoginUrl);
  EXPECT_TRUE(queue_->operations.empty()) << "one address is not enough to probe";
  screen_->setLoadingUrl(kLoadingUrl);
  screen_->loadViewIfNeeded();
  ASSERT_EQ(queue_->pending().size(), 1u);
  EXPECT_EQ(queue_->pending()[0]->request.method, "GET");
  EXPECT_TRUE(view().loads.empty());

  // Any answer counts, even an error status.
  ASSERT_TRUE(queue_->answer(kLoadingUrl, 404));
  loop().runUntilIdle();
  EXPECT_TRUE(screen_->isRedirect());
  EXPECT_FALSE(screen_->isProbing());
  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, kFormUrl);
  EXPECT_EQ(view().loads[0].method, "GET");
  EXPECT_TRUE(presenter().openAlerts().empty());
}

// A probe answered before any view exists creates none. The form request is made once
// loadViewIfNeeded runs.
TEST_F(LoginViewControllerTest, AnswerBeforeTheViewLoadsRequestsTheFormOnLoad) {
  screen_ = std::make_shared<KELLoginViewController>();
  screen_->setLoginUrl(kLoginUrl, kLoadingUrl);
  ASSERT_TRUE(queue_->answer(kLoadingUrl, 200));
  loop().runUntilIdle();
  EXPECT_TRUE(views_->views.empty());
  screen_->loadViewIfNeeded();
  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, kFormUrl);
}

// Loading the view empties the whole cookie jar and also removes the cookie archive saved in
// preferences.
TEST_F(LoginViewControllerTest, LoadingTheViewDeletesEveryCookieAndTheArchive) {
  setCookie("CASTGC", "old");
  CookieManager::saveCookie();
  show();
  EXPECT_TRUE(jar_->cookies().empty());
  EXPECT_FALSE(prefs().valueForKey(CookieManager::kArchiveKey));
}

// A transport failure (status 0) shows one alert with a single button, loads nothing and sends no
// new probe. When reachability turns true, exactly one probe is sent. After the form has been
// requested, further reachability changes send no probe.
TEST_F(LoginViewControllerTest, FailedProbeAlertsAndRetriesWhenTheNetworkReturns) {
  reachability_->setReachable(false);
  show(false, 0);
  ASSERT_TRUE(queue_->answer(kLoadingUrl, 0));
  loop().runUntilIdle();

  const auto alerts = presenter().openAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title, "页面加载失败，请检查网络后重试");
  EXPECT_EQ(alerts[0]->buttons, std::vector<std::string>{"确定"});
  EXPECT_TRUE(view().loads.empty());
  EXPECT_FALSE(screen_->isRedirect());
  EXPECT_TRUE(queue_->pending().empty()) << "nothing happens until the network changes";

  reachability_->setReachable(true);
  ASSERT_EQ(queue_->pending().size(), 1u);
  ASSERT_TRUE(queue_->answer(kLoadingUrl, 200));
  loop().runUntilIdle();
  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, kFormUrl);

  // Once the form was requested, the network coming back again probes no more.
  reachability_->setReachable(false);
  reachability_->setReachable(true);
  EXPECT_TRUE(queue_->pending().empty());
}

// With both name and password remembered, the form is requested by POST with an urlencoded body of
// exactly username and password, username first. The password mixes quotes, backslash, '&', '=',
// '+', space, '%' and non-ASCII text, so each must be encoded and decode back unchanged.
TEST_F(LoginViewControllerTest, RememberedCredentialsAreSubmittedFormEncoded) {
  const std::string password = "p'a\"s\\s&w=o+r d%中";
  remember("alice@example.org", password);
  show();
  ASSERT_EQ(view().loads.size(), 1u);
  const auto& load = view().loads[0];
  EXPECT_EQ(load.url, kFormUrl);
  EXPECT_EQ(load.method, "POST");
  EXPECT_EQ(load.header("Content-Type"), "application/x-www-form-urlencoded");
  const auto fields = formDecode(load.body);
  EXPECT_EQ(fields.size(), 2u) << load.body;
  EXPECT_EQ(fields.at("username"), "alice@example.org");
  EXPECT_EQ(fields.at("password"), password);
  EXPECT_EQ(load.body.rfind("username=", 0), 0u) << "name first, as the form expects";
}

// One case: the remembered values, whether the screen follows a logout, and the field values
// expected once the form has finished loading.
struct RequestCase {
  const char* name;
  std::optional<std::string> rememberedName;
  std::optional<std::string> rememberedPassword;
  bool isLogout;
  std::map<std::string, std::string> filled;  // field values once the form finished
};

class LoginRequestTest : public LoginViewControllerTest,
                         public ::testing::WithParamInterface<RequestCase> {};

// The form is fetched by a bodiless GET after a logout, or when the password is missing or empty.
// The remembered values are then filled into uname and pwd, a missing one leaving its field empty,
// with no script rejected and no sign-on reported.
TEST_P(LoginRequestTest, PlainGetThenFillsWhatIsRemembered) {
  const auto& c = GetParam();
  remember(c.rememberedName, c.rememberedPassword);
  show(c.isLogout);
  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].method, "GET");
  EXPECT_TRUE(view().loads[0].body.empty());
  showForm();
  EXPECT_EQ(view().elements, c.filled);
  EXPECT_TRUE(view().rejectedScripts.empty());
  EXPECT_TRUE(delegate_.successes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRequestTest,
    ::testing::Values(
        RequestCase{"AfterLogout", "alice", "secret", true, {{"uname", "alice"}, {"pwd", "secret"}}},
        RequestCase{"OnlyName", "alice", std::nullopt, false, {{"uname", "alice"}, {"pwd", ""}}},
        RequestCase{"EmptyPassword", "alice", "", false, {{"uname", "alice"}, {"pwd", ""}}},
        RequestCase{"Nothing", std::nullopt, std::nullopt, false, {{"uname", ""}, {"pwd", ""}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Values that would break out of a quoted literal if pasted into the script.
class LoginPrefillTest : public LoginViewControllerTest,
                         public ::testing::WithParamInterface<std::string> {};

// Each value reaches both fields unchanged and no script is rejected. No script may contain '</'
// or the three-byte sequence used in the separator case, so the value cannot close the script or
// the literal it is placed in.
TEST_P(LoginPrefillTest, RememberedValuesArriveVerbatimAndStayInsideTheirLiteral) {
  const std::string value = GetParam();
  remember(value, value);
  show(true);
  showForm();
  EXPECT_TRUE(view().rejectedScripts.empty()) << view().rejectedScripts[0];
  EXPECT_EQ(view().elements.at("uname"), value);
  EXPECT_EQ(view().elements.at("pwd"), value);
  for (const auto& script : view().scripts) {
    EXPECT_EQ(script.find("</"), std::string::npos) << script;
    EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos) << script;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, LoginPrefillTest,
                         ::testing::Values("it's", "a\"b", "back\\slash", "a&b+c", "x');alert(1);('",
                                           "\");alert(document.cookie);//",
                                           "</script><script>alert(1)</script>", "line\nbreak",
                                           "sep\xE2\x80\xA8" "arator", "用户名"));

// Remembered values are filled only into pages served over https from the sign-on host on the
// default port, with the host compared regardless of case. A host that merely begins with the
// sign-on host's name, user-info before '@', http, another port, the gateway and file URLs get
// nothing, and no script sent for them carries the password.
TEST_F(LoginViewControllerTest, RememberedCredentialsFillOnlyPagesOfTheSignOnOrigin) {
  struct Case {
    const char* name;
    std::string page;
    bool filled;
  };
  const Case cases[] = {
      {"the sign-on form", kFormUrl, true},
      {"another path of the sign-on server", "https://sso.example.org/cas/logout", true},
      {"default port written out", "https://sso.example.org:443/cas/login", true},
      {"upper-case host", "https://SSO.example.org/cas/login", true},
      {"another host", "https://evil.example.com/cas/login", false},
      {"a sub-domain", "https://sso.example.org.evil.example.com/cas/login", false},
      {"plain http", "http://sso.example.org/cas/login", false},
      {"another port", "https://sso.example.org:8443/cas/login", false},
      {"user-info trick", "https://sso.example.org@evil.example.com/cas/login", false},
      {"the gateway's session page", kLoadingUrl, false},
      {"a local file", "file:///tmp/cas/login", false},
  };
  remember(std::string("alice"), std::string("s3cret"));
  // show() runs for each case, so every case starts from a fresh screen and view.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(true);
    view().elements = {{"uname", ""}, {"pwd", ""}};
    view().navigate(c.page);
    view().finish(c.page);
    loop().runUntilIdle();
    EXPECT_EQ(view().elements.at("pwd"), c.filled ? "s3cret" : "");
    EXPECT_EQ(view().elements.at("uname"), c.filled ? "alice" : "");
    if (!c.filled) {
      for (const auto& script : view().scripts) EXPECT_EQ(script.find("s3cret"), std::string::npos) << script;
    }
  }
}

// A session_key cookie holding markup, a '/', nothing, or 300 characters is refused: no success is
// reported and the stored session key never becomes that value.
TEST_F(LoginViewControllerTest, ASessionCookieThatCannotBeAKeyIsNoSignOn) {
  for (const std::string& key : {std::string("<html>portal</html>"), std::string("a/b"), std::string(""),
                                 std::string(300, 'k')}) {
    SCOPED_TRACE(key);
    show();
    setCookie("remoteuserid", "u-7");
    setCookie("session_key", key);
    arriveAt(kLoadingUrl);
    EXPECT_TRUE(delegate_.successes.empty());
    EXPECT_NE(KELUserDefault::sharedUserDefault().sessionKey(), key);
  }
}

// A navigation that leaves a page with filled fields saves them as preLoginUserName and
// preLoginUserPSW and keeps the password on the screen.
TEST_F(LoginViewControllerTest, LoadStartKeepsWhatWasTypedIntoTheLeavingPage) {
  show();
  showForm();
  view().elements = {{"uname", "bob"}, {"pwd", "pa'ss"}};
  view().navigate("https://sso.example.org/cas/login?submit");
  loop().runUntilIdle();
  const auto& stored = prefs().persisted();
  ASSERT_TRUE(stored.count("preLoginUserName"));
  EXPECT_EQ(std::get<std::string>(stored.at("preLoginUserName")), "bob");
  EXPECT_EQ(std::get<std::string>(stored.at("preLoginUserPSW")), "pa'ss");
  EXPECT_EQ(screen_->password(), "pa'ss");

  // Empty fields (or a page without them) keep what was stored.
  const int flushes = prefs().synchronizeCount();
  view().elements = {{"uname", ""}, {"pwd", ""}};
  view().navigate("https://sso.example.org/cas/other");
  view().elements.clear();
  view().navigate("https://sso.example.org/cas/third");
  loop().runUntilIdle();
  EXPECT_EQ(prefs().stringForKey("preLoginUserName"), "bob");
  EXPECT_EQ(prefs().stringForKey("preLoginUserPSW"), "pa'ss");
  EXPECT_EQ(prefs().synchronizeCount(), flushes);
}

struct PageCase {
  const char* name;
  std::string url;
  bool signsOn;
};

class LoginSessionPageTest : public LoginViewControllerTest,
                             public ::testing::WithParamInterface<PageCase> {};

// Signing on needs the finished address to match the session page once surrounding spaces and any
// query are removed. Another path, a longer path, different letter case, https or the form address
// does not count.
TEST_P(LoginSessionPageTest, OnlyTheSessionPageSignsOn) {
  show();
  setCookie("remoteuserid", "u-7");
  setCookie("remoteuser", "alice");
  setCookie("session_key", "sk-1");
  arriveAt(GetParam().url);
  EXPECT_EQ(delegate_.successes.size(), GetParam().signsOn ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LoginSessionPageTest,
    ::testing::Values(PageCase{"Exact", kLoadingUrl, true},
                      PageCase{"WithQuery", std::string(kLoadingUrl) + "?ticket=ST-1-abc&x=?", true},
                      PageCase{"SurroundedBySpace", std::string(" ") + kLoadingUrl + " ?a=1", true},
                      PageCase{"OtherPath", "http://gw.example.org/external-session/40008", false},
                      PageCase{"LongerPath", std::string(kLoadingUrl) + "/more", false},
                      PageCase{"OtherCase", "http://gw.example.org/External-Session/40007", false},
                      PageCase{"OtherScheme", "https://gw.example.org/external-session/40007", false},
                      PageCase{"TheForm", kFormUrl, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The identity comes from cookies rather than the typed fields: the remoteuserid set later for the
// parent domain wins, and with no remoteuser cookie there is no name. The password is the one
// typed before leaving the form. Success also archives the cookies and stores the session key and
// user id in KELUserDefault.
TEST_F(LoginViewControllerTest, SessionPageTakesTheIdentityFromTheCookies) {
  remember("typed-name", "typed-pass");
  show(true);
  showForm();
  setCookie("remoteuserid", "u-old", "sso.example.org");
  setCookie("session_key", "sk-1");
  setCookie("remoteuserid", "u-7", ".example.org");  // a later cookie of the same name wins
  setCookie("other", "x");
  view().elements = {{"uname", "typed-name"}, {"pwd", "typed-pass"}};
  view().navigate(kLoadingUrl);
  loop().runUntilIdle();
  view().elements.clear();
  view().finish(kLoadingUrl);
  loop().runUntilIdle();

  ASSERT_EQ(delegate_.successes.size(), 1u);
  EXPECT_EQ(delegate_.successes[0].userId, "u-7");
  EXPECT_EQ(delegate_.successes[0].userName, std::nullopt) << "no remoteuser cookie";
  EXPECT_EQ(delegate_.successes[0].password, "typed-pass");
  EXPECT_EQ(screen_->sessionKey(), "sk-1");
  // The cookies are archived on success.
  const auto archive = prefs().stringForKey(CookieManager::kArchiveKey);
  ASSERT_TRUE(archive);
  EXPECT_NE(archive->find("sk-1"), std::string::npos);
  EXPECT_EQ(KELUserDefault::sharedUserDefault().sessionKey(), "sk-1");
  EXPECT_EQ(KELUserDefault::sharedUserDefault().userId(), "u-7");
}

// The candidate's identity is the sign-on server's word: the same cookies
// set for any other domain (the gateway, a photo server, a page the view
// showed) sign nobody on, and never outvote the sign-on server's.
TEST_F(LoginViewControllerTest, IdentityCookiesCountOnlyFromTheSignOnServersDomain) {
  struct Case {
    const char* domain;
    bool counts;
  };
  // The sign-on host, its leading-dot form, and the parent domain with a leading dot count,
  // compared regardless of case. The gateway host, a deeper sub-domain of the sign-on host,
  // another sub-domain of the parent, and unrelated domains do not.
  const Case cases[] = {
      {"sso.example.org", true},         {".sso.example.org", true},   {".example.org", true},
      {"SSO.Example.org", true},         {"gw.example.org", false},    {".gw.example.org", false},
      {"evil.example.com", false},       {"example.org.evil.com", false}, {"other.sso.example.org", false},
      {"o.example.org", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);
    delegate_.successes.clear();
    jar_->deleteAll();
    show();
    setCookie("remoteuserid", "u-evil", c.domain);
    setCookie("remoteuser", "mallory", c.domain);
    setCookie("session_key", "sk-evil", c.domain);
    arriveAt(kLoadingUrl);
    ASSERT_EQ(delegate_.successes.size(), c.counts ? 1u : 0u);
    if (c.counts) {
      EXPECT_EQ(delegate_.successes[0].userId, "u-evil");
    }
  }
  // Planted beside the sign-on server's own cookies, later in the jar: the
  // sign-on server's identity stands.
  delegate_.successes.clear();
  // show() empties the jar again, since loading the view deletes every cookie, so only the cookies
  // set below are present.
  show();
  setCookie("remoteuserid", "u-7");
  setCookie("remoteuser", "alice");
  setCookie("session_key", "sk-1");
  setCookie("remoteuserid", "u-evil", "gw.example.org");
  setCookie("remoteuser", "mallory", "evil.example.com");
  setCookie("session_key", "sk-evil", "gw.example.org");
  arriveAt(kLoadingUrl);
  ASSERT_EQ(delegate_.successes.size(), 1u);
  EXPECT_EQ(delegate_.successes[0].userId, "u-7");
  EXPECT_EQ(delegate_.successes[0].userName, "alice");
  EXPECT_EQ(KELUserDefault::sharedUserDefault().sessionKey(), "sk-1");
}

// The view shows the sign-on server and the gateway, nothing else: another
// site is refused and offered to the desktop's browser (only on "在浏览器中打开";
// "取消" and Escape open nothing), and addresses that are no web addresses are
// refused without a question.
TEST_F(LoginViewControllerTest, NavigationStaysOnTheSignOnAndGatewayOrigins) {
  struct Case {
    const char* name;
    std::string url;
    bool allowed;
    bool offered;  // asked whether to open it in the browser
  };
  const Case cases[] = {
      {"the form", kFormUrl, true, false},
      {"another sign-on page", "https://sso.example.org/cas/logout?x=1", true, false},
      {"the session page", std::string(kLoadingUrl) + "?ticket=1", true, false},
      {"another gateway page", "http://gw.example.org/help", true, false},
      {"another site", "https://evil.example.com/cas/login", false, true},
      {"the sign-on host over http", "http://sso.example.org/cas/login", false, true},
      {"another port", "https://sso.example.org:8443/", false, true},
      {"user-info trick", "https://sso.example.org@evil.example.com/", false, true},
      {"script", "javascript:alert(document.cookie)", false, false},
      {"local file", "file:///etc/passwd", false, false},
      {"data", "data:text/html,<form id=pwd>", false, false},
      {"own scheme", "quizdeck://login*&*a*&*b", false, false},
      {"mail", "mailto:a@example.org", false, false},
      {"ftp", "ftp://sso.example.org/", false, false},
  };
  // One screen serves every case. navigate returns whether the view may go there, and only refused
  // http or https addresses raise the leave question, which is dismissed here.
  show();
  auto& opener = *platform().urlOpener;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t alertsBefore = presenter().shown.size();
    EXPECT_EQ(view().navigate(c.url), c.allowed);
    ASSERT_EQ(presenter().shown.size(), alertsBefore + (c.offered ? 1u : 0u));
    if (!c.offered) continue;
    const auto& alert = presenter().shown.back();
    EXPECT_EQ(alert.title, KELLoginViewController::kLeaveTitle);
    EXPECT_EQ(alert.message, c.url);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"取消", "在浏览器中打开"}));
    ASSERT_TRUE(presenter().dismiss());  // Escape
    EXPECT_TRUE(opener.opened.empty());
  }
  // "在浏览器中打开" hands the address to the desktop; one question at a time.
  view().navigate("https://help.example.com/faq");
  view().navigate("https://help.example.com/faq?again");
  EXPECT_EQ(presenter().openAlerts().size(), 1u);
  ASSERT_TRUE(presenter().press(1));
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://help.example.com/faq"});
}

// The name and password are read only from a page of the sign-on server: a
// page of another origin with fields of the same ids (the gateway's, or one
// forced into the view) stores nothing.
TEST_F(LoginViewControllerTest, CredentialsAreReadOnlyFromTheSignOnOrigin) {
  struct Case {
    const char* name;
    std::string shown;  // the page the fields are typed into
    bool read;
  };
  // Fields are read on leaving a page only if the page last finished was the sign-on host over
  // https. Otherwise neither preference nor the screen's password is set.
  const Case cases[] = {
      {"the sign-on form", kFormUrl, true},
      {"another sign-on page", "https://sso.example.org/cas/other", true},
      {"the gateway", "http://gw.example.org/external-session/40007", false},
      {"another site", "https://evil.example.com/cas/login", false},
      {"the sign-on host over http", "http://sso.example.org/cas/login", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().removeAll();
    show(true);
    view().elements = {{"uname", ""}, {"pwd", ""}};
    view().finish(c.shown);  // shown, whatever let it in
    view().elements = {{"uname", "mallory"}, {"pwd", "planted"}};
    view().navigate(kFormUrl);
    loop().runUntilIdle();
    EXPECT_EQ(prefs().stringForKey("preLoginUserName"), c.read ? std::optional<std::string>("mallory") : std::nullopt);
    EXPECT_EQ(prefs().stringForKey("preLoginUserPSW"), c.read ? std::optional<std::string>("planted") : std::nullopt);
    EXPECT_EQ(screen_->password(), c.read ? std::optional<std::string>("planted") : std::nullopt);
  }
  // Nothing was shown yet (the automatic submission): nothing is read.
  prefs().removeAll();
  show(true);
  view().elements = {{"uname", "x"}, {"pwd", "y"}};
  view().navigate(kFormUrl);
  loop().runUntilIdle();
  EXPECT_FALSE(prefs().stringForKey("preLoginUserPSW"));
}

// A sign-on needs both remoteuserid and session_key. Without session_key nothing is reported and
// no alert appears; without remoteuserid nothing is reported either.
TEST_F(LoginViewControllerTest, MissingUserIdOrSessionKeyIsNoSuccess) {
  show();
  setCookie("remoteuserid", "u-7");
  setCookie("remoteuser", "alice");
  arriveAt(kLoadingUrl);
  EXPECT_TRUE(delegate_.successes.empty());
  EXPECT_TRUE(presenter().openAlerts().empty());

  show();
  setCookie("session_key", "sk-1");
  arriveAt(kLoadingUrl);
  EXPECT_TRUE(delegate_.successes.empty());
}

// Releasing the screen cancels its pending probe and removes its single reachability observer,
// while the remembered name in preferences remains.
TEST_F(LoginViewControllerTest, DisappearingDropsTheProbeTheViewAndTheIdentity) {
  remember("alice", "secret");
  screen_ = std::make_shared<KELLoginViewController>();
  screen_->setLoginUrl(kLoginUrl, kLoadingUrl);
  screen_->loadViewIfNeeded();
  const auto probe = queue_->pending().at(0);
  reachability_->setReachable(false);
  std::size_t observers = reachability_->observerCount();
  EXPECT_EQ(observers, 1u);

  screen_.reset();  // destruction also cleans up
  EXPECT_TRUE(probe->isCancelled());
  EXPECT_EQ(reachability_->observerCount(), 0u);
  EXPECT_EQ(prefs().stringForKey("preLoginUserName"), "alice");
}

}  // namespace
}  // namespace quizdeck
