// The organisation's sign-on server: the form at /cas/login and, once the
// user is accepted, the identity cookies and the redirect to the service
// (the gateway's session page /external-session/40007).

#include <algorithm>
#include <vector>

#include "Modules.h"
#include "SandboxState.h"
#include "SessionKeys.h"

namespace quizdeck::sandbox {

namespace {

// The sign-on form. formPage fills %ACTION%, %NAME% and %ERROR% with escaped text. The posted
// fields are named username and password, which splitBody looks for, and the password input is
// never refilled.
const char* const kPage = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1">
<title>统一身份认证</title>
<style>
*{box-sizing:border-box}
body{margin:0;font-family:-apple-system,"PingFang SC","Microsoft YaHei","WenQuanYi Micro Hei",sans-serif;background:#eef3f7;color:#222}
header{background:#1e6fb8;color:#fff;padding:28px 20px 22px;text-align:center}
header h1{margin:0;font-size:22px;font-weight:600}
header p{margin:6px 0 0;font-size:13px;opacity:.85}
main{padding:20px}
.card{background:#fff;border-radius:10px;padding:20px 18px;box-shadow:0 1px 4px rgba(0,0,0,.08)}
label{display:block;font-size:14px;color:#555;margin:12px 0 6px}
input{width:100%;height:44px;font-size:16px;padding:0 12px;border:1px solid #c9d3dc;border-radius:6px;background:#fafcfe}
input:focus{outline:none;border-color:#1e6fb8;background:#fff}
button{width:100%;height:46px;margin-top:22px;font-size:17px;color:#fff;background:#1e6fb8;border:0;border-radius:6px}
.error{margin:0 0 8px;padding:10px 12px;border-radius:6px;background:#fdecea;color:#c62828;font-size:14px}
footer{text-align:center;font-size:12px;color:#8a97a3;padding:18px}
</style></head>
<body><header><h1>统一身份认证</h1><p>Vantor 考试平台</p></header>
<main><form class="card" id="fm1" method="post" action="%ACTION%">
%ERROR%<label for="uname">用户名</label>
<input id="uname" name="username" type="text" autocomplete="username" autocapitalize="off" value="%NAME%" placeholder="请输入用户名">
<label for="pwd">密码</label>
<input id="pwd" name="password" type="password" autocomplete="current-password" placeholder="请输入密码">
<button type="submit" id="submit">登 录</button>
</form></main>
<footer>如忘记密码，请联系本单位管理员</footer></body></html>
)HTML";

// Each search resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again and cannot loop forever.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Everything after the first '?' of the raw target, still encoded; empty when there is no query.
std::string queryOf(const httplib::Request& request) {
  const auto question = request.target.find('?');
  return question == std::string::npos ? std::string() : request.target.substr(question + 1);
}

// The action repeats the request's own query, so a service parameter given on the GET is still
// there on the POST; with no query the action is just "/cas/login?". The error paragraph appears
// only for a non-empty error.
std::string formPage(const httplib::Request& request, const std::string& name, const std::string& error) {
  std::string page = kPage;
  page = replaceAll(page, "%ACTION%", htmlEscape("/cas/login?" + queryOf(request)));
  page = replaceAll(page, "%NAME%", htmlEscape(name));
  page = replaceAll(page, "%ERROR%", error.empty() ? "" : "<p class=\"error\">" + htmlEscape(error) + "</p>\n");
  return page;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The bound i + 2 < size keeps both lookahead reads in range, so "%2" gives false and "a%21" gives
// true.
bool looksEncoded(const std::string& value) {
  for (size_t i = 0; i + 2 < value.size(); ++i) {
    if (value[i] == '%' && isHex(value[i + 1]) && isHex(value[i + 2])) return true;
  }
  return false;
}

// The ways one field of the body may have been written: form-encoded (the
// browser), or the raw text as the client's automatic submission sends it.
std::vector<std::string> readings(const std::string& raw) {
  // The raw text comes first. The two decodings differ only in '+', which the first turns into a
  // space and the second keeps: "a+b%21" gives "a+b%21", "a b!" and "a+b!". Text with neither
  // escapes nor '+' has just the one reading.
  std::vector<std::string> out{raw};
  if (looksEncoded(raw) || raw.find('+') != std::string::npos) {
    out.push_back(httplib::detail::decode_url(raw, true));
    out.push_back(httplib::detail::decode_url(raw, false));
  }
  return out;
}

// Splits "username=..&password=.." leniently: a raw password may itself
// hold '&' or '=', so everything after "password=" belongs to it.
void splitBody(const std::string& body, std::string& name, std::string& password) {
  const std::string passwordKey = "password=";
  // The last "&password=" is used, so "username=a&password=b&c=d" gives the password "b&c=d" and
  // the name "a".
  const auto passwordAt = body.rfind("&" + passwordKey);
  const auto nameAt = body.find("username=");
  if (passwordAt != std::string::npos) {
    password = body.substr(passwordAt + 1 + passwordKey.size());
  } else if (body.rfind(passwordKey, 0) == 0) {
    password = body.substr(passwordKey.size());
  }
  if (nameAt != std::string::npos) {
    // 9 is the length of "username="; the name runs to the next '&' or to the end. A field absent
    // from the body leaves its output untouched.
    const size_t start = nameAt + 9;
    const size_t end = body.find('&', start);
    name = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
}

// The service is where the user goes after signing on; only the gateway's
// session pages on this server are registered services.
bool isRegisteredService(const std::string& service, const httplib::Request& request) {
  // Whitespace, quotes and angle brackets are refused before the value can reach a Location
  // header.
  if (service.find_first_of("\r\n\t <>\"'") != std::string::npos) return false;
  const std::string scheme = "http://";
  if (service.rfind(scheme, 0) != 0) return false;
  const auto pathAt = service.find('/', scheme.size());
  if (pathAt == std::string::npos) return false;
  const std::string host = service.substr(scheme.size(), pathAt - scheme.size());
  const std::string hostName = host.substr(0, host.rfind(':'));
  const std::string ownHost = request.get_header_value("Host");
  // Either the whole authority equals the request's Host header, or the name is a loopback name
  // with any port.
  const bool ours = host == ownHost || hostName == "127.0.0.1" || hostName == "localhost";
  return ours && service.compare(pathAt, 18, "/external-session/") == 0;
}

// Every byte that is not a letter, digit, '-', '_' or '.' becomes '%' and two upper-case hex
// digits. So "a b" gives "a%20b", and each byte of a UTF-8 name is escaped separately. escaped
// holds three characters plus the terminator.
std::string cookieValue(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Splits the Cookie header at each ';', skipping leading spaces, and returns the URL-decoded value
// ('+' kept) of the first pair with this name. So "x=1; remoteuserid=u60001" gives "u60001". A
// missing header or cookie gives an empty string.
std::string cookieOf(const httplib::Request& request, const std::string& name) {
  const std::string header = request.get_header_value("Cookie");
  size_t at = 0;
  while (at < header.size()) {
    const size_t end = std::min(header.find(';', at), header.size());
    std::string pair = header.substr(at, end - at);
    pair.erase(0, pair.find_first_not_of(' '));
    if (pair.rfind(name + "=", 0) == 0) return httplib::detail::decode_url(pair.substr(name.size() + 1), false);
    at = end + 1;
  }
  return {};
}

}  // namespace

void registerSignOn(SandboxContext& context) {
  context.server.Get("/cas/login", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(formPage(request, "", ""), "text/html; charset=utf-8");
  });

  context.server.Post("/cas/login", [&context](const httplib::Request& request, httplib::Response& response) {
    // With a status fault pending, the post-routing hook writes the reply, so nothing is done
    // here: no key is issued and no cookie is set.
    if (statusFaultPending()) return;
    std::string rawName;
    std::string rawPassword;
    splitBody(request.body, rawName, rawPassword);
    const nlohmann::json* user = nullptr;
    // The form is refilled with the last reading, unless some reading names a known user, in which
    // case that reading is shown.
    std::string shownName = readings(rawName).back();
    // Every name reading that finds a user is tried with every password reading; the last matching
    // pair decides the user.
    for (const auto& name : readings(rawName)) {
      const auto* candidate = context.state.catalog().userByLogin(name);
      if (!candidate) continue;
      shownName = name;
      for (const auto& password : readings(rawPassword)) {
        if (password == candidate->value("password", std::string())) user = candidate;
      }
    }
    if (user == nullptr) {
      const std::string error = rawName.empty() || rawPassword.empty() ? "请输入用户名和密码" : "用户名或密码错误";
      response.set_content(formPage(request, shownName, error), "text/html; charset=utf-8");
      return;
    }

    const std::string userId = user->value("userid", std::string());
    // The session key is hex digits and goes into its cookie unchanged, while the id and login
    // name pass through cookieValue.
    const std::string sessionKey = issueSessionKey(context.state, userId);
    response.set_header("Set-Cookie", "remoteuserid=" + cookieValue(userId) + "; Path=/");
    response.set_header("Set-Cookie", "remoteuser=" + cookieValue(user->value("loginname", std::string())) + "; Path=/");
    response.set_header("Set-Cookie", "session_key=" + sessionKey + "; Path=/");

    const std::string service = request.get_param_value("service");
    if (service.empty()) {
      response.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><p>登录成功</p>", "text/html; charset=utf-8");
      return;
    }
    if (!isRegisteredService(service, request)) {
      response.status = 400;
      response.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><p>未注册的服务地址</p>", "text/html; charset=utf-8");
      return;
    }
    response.set_redirect(service, 302);
  });

  context.server.Get(R"(/external-session/([^/]+))", [&context](const httplib::Request& request,
                                                                httplib::Response& response) {
    // The user is known here only from the remoteuserid cookie; the session key is not checked. An
    // unknown or absent id shows a not-signed-on placeholder and changes the heading. The path
    // segment is shown escaped as the application.
    const std::string userId = cookieOf(request, "remoteuserid");
    const auto* user = context.state.catalog().userById(userId);
    const std::string who = user ? user->value("name", userId) : std::string("未登录");
    response.set_content(
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>登录成功</title></head>"
        "<body style=\"font-family:sans-serif;text-align:center;padding-top:80px;color:#333\">"
        "<h2>" + std::string(user ? "登录成功" : "会话页面") + "</h2><p>" + htmlEscape(who) + "</p>"
        "<p style=\"color:#888;font-size:13px\">应用 " + htmlEscape(request.matches[1].str()) + "</p></body></html>",
        "text/html; charset=utf-8");
  });
}

}  // namespace quizdeck::sandbox
