/*
 * Decides the --check-startup verdict by watching the running shell. Every 200 ms poll() walks a
 * chain of conditions: a usable server configuration, the sign-on screen as root, its web view
 * visible, its address under the sign-on URL, and a loaded page with a form. Each failing step
 * records what was seen in seen_. A single-shot deadline reports seen_ when time runs out.
 * finish() prints the verdict, stops both timers and ends the event loop with the status.
 */
#include "StartupCheck.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>

#include <cstdio>
#include <memory>

#include "QtPresenter.h"
#include "ShellApplication.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "core/ServerConfig.h"
#include "gateway/KELLoginViewController.h"
#include "platform/Platform.h"
#include "views/WebViewOwner.h"

namespace quizdeck::qt {

StartupCheck::StartupCheck(ShellApplication& shell, int timeoutSeconds)
    : shell_(shell), timeoutSeconds_(timeoutSeconds) {}

void StartupCheck::start() {
  // Checks every 200 ms.
  poller_.setInterval(200);
  connect(&poller_, &QTimer::timeout, this, [this] { poll(); });
  poller_.start();
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    finish(1, QString("the sign-on page did not load within %1 s: %2").arg(timeoutSeconds_).arg(seen_));
  });
  deadline_.start(timeoutSeconds_ * 1000);
}

void StartupCheck::poll() {
  // asking_ keeps at most one page script outstanding; done_ stops polling after the verdict.
  if (done_ || asking_) return;
  // An alert (the sign-on screen's "page failed to load") says why.
  for (QDialog* dialog : shell_.presenter().openDialogs()) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    seen_ = "an alert is shown: " + texts.join(" / ");
  }
  // A configuration that cannot work fails at once instead of waiting for the deadline.
  if (!ServerConfig::current().isUsable()) {
    QStringList problems;
    for (const auto& problem : ServerConfig::current().problems()) problems << QString::fromStdString(problem);
    finish(1, "no usable server configuration (--server URL or --config FILE): " + problems.join("; "));
    return;
  }
  // Any other root, such as the tab bar after sign-on, leaves the check waiting.
  auto* screen = dynamic_cast<KELLoginViewController*>(shell_.delegate().window().rootViewController().get());
  if (!screen) {
    seen_ = "the window's root is not the sign-on screen";
    return;
  }
  const auto& web = screen->loginWebView();
  QWidget* widget = web ? WebViewOwner::widgetOf(*web) : nullptr;
  if (!widget || !widget->isVisibleTo(&shell_.window())) {
    seen_ = "the sign-on screen shows no web page";
    return;
  }
  const std::string url = web->currentUrl();
  const std::string form = ServerConfig::current().loginUrl();
  // A prefix test: a URL of the form's address plus a query string passes, while a URL that only
  // contains the address elsewhere does not.
  if (url.rfind(form, 0) != 0) {
    seen_ = "the web page is at " + QString::fromStdString(url.empty() ? "(nothing yet)" : url);
    return;
  }
  asking_ = true;
  // Answers 'form' only for a fully loaded document with at least one form. A failed evaluation
  // gives nullopt and is treated as still loading.
  web->evaluate("document.readyState === 'complete' && document.forms.length > 0 ? 'form' : 'loading'",
                [this, url](std::optional<std::string> answer) {
                  asking_ = false;
                  if (answer == "form") {
                    // Where the theme came from tells an installation check
                    // that the package carries its own.
                    finish(0, "the sign-on page has loaded (" + QString::fromStdString(url) + "); resources from " +
                                  QString::fromStdString(platform::paths().resourceDir().string()));
                  } else {
                    seen_ = "the sign-on page at " + QString::fromStdString(url) + " is still loading";
                  }
                });
}

void StartupCheck::finish(int status, const QString& message) {
  // The deadline and a script answer can both arrive; only the first verdict is printed and sets
  // the exit status.
  if (done_) return;
  done_ = true;
  poller_.stop();
  deadline_.stop();
  std::fprintf(status == 0 ? stdout : stderr, "startup check: %s\n", message.toLocal8Bit().constData());
  // Flushes every C stream so the line is written before the process leaves the event loop and
  // exits.
  std::fflush(nullptr);
  QCoreApplication::exit(status);
}

}  // namespace quizdeck::qt
