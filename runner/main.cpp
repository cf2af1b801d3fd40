#include <QGuiApplication>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "shell/boot/application_assembly.h"
#include "shell/boot/root_view.h"
#include "shell/boot/startup.h"

namespace {

// The module's entry with the command line less the program name; a start that ended without
// a root view (other than a title-bar engine's) leaves nothing to run.
QCoro::Task<void> startApp(QStringList args) {
  co_await vusk::shell::runMain(args);
  if (vusk::shell::rootView()) co_return;
  const int code = vusk::shell::runWebViewTitleBarIfChild(args) ? 0 : 1;
  // Queued: the start may end before the event loop runs.
  QMetaObject::invokeMethod(
      qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Vusk"));
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  { auto starting = startApp(args); }
  const int code = application.exec();
  // The window and its models go while the application still exists.
  vusk::shell::releaseApplication();
  return code;
}
