// quizdeck: the desktop exam client.

#include <QApplication>
#include <QFont>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "QtLifecycleMonitor.h"
#include "ShellApplication.h"
#include "StartupCheck.h"

int main(int argc, char** argv) {
  // Answered before anything of the GUI starts, so they work without a
  // display (in a terminal over ssh, in a package's checks).
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quizdeck %s\n", QUIZDECK_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(quizdeck::qt::ShellOptions::usage().toLocal8Bit().constData(), stdout);
      return 0;
    }
  }
  // Web pages stay reachable for screen readers: on Linux the web engine
  // hides their content from assistive technology unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
    qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
  QApplication::setApplicationName("quizdeck");
  QApplication::setOrganizationName("Quizdeck");
  QApplication::setApplicationVersion(QUIZDECK_VERSION);
  // The desktop entry: Wayland compositors and docks match the window to
  // its name and icon through it.
  QGuiApplication::setDesktopFileName("org.quizdeck.Quizdeck");
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Chinese text needs a CJK face behind the default one.
  QFont font = QApplication::font();
  font.setFamilies({font.family(), "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  QApplication::setFont(font);

  QString error;
  const QStringList arguments = app.arguments();
  // A quizdeck: address carries a password: once read, it is wiped from the
  // process's own argument memory, so the process list no longer shows it.
  for (int i = 1; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]).startsWith("quizdeck:", Qt::CaseInsensitive)) {
      std::memset(argv[i], 'x', std::strlen(argv[i]));
    }
  }
  auto options = quizdeck::qt::ShellOptions::parse(arguments.mid(1), &error);
  if (!options) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 2;
  }
  quizdeck::qt::QtLifecycleMonitor::quitOnTerminationSignals();
  const bool checkStartup = options->checkStartup;
  quizdeck::qt::ShellApplication shell(std::move(*options));
  if (!shell.start()) return 0;  // handed to the running instance
  quizdeck::qt::StartupCheck check(shell, 90);
  if (checkStartup) check.start();
  return QApplication::exec();
}
