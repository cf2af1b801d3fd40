/*
 * Shares one Qt message handler among the live collectors: the first installs it, the last puts
 * the former one back. Each collector owns a list in gSinks under its address; a logged warning
 * goes into every list, an engine's warning into its watcher's. The mutex guards the map and the
 * saved handler.
 */
#include "support/qml_warnings.h"

#include <QQmlEngine>
#include <QQmlError>
#include <algorithm>
#include <map>
#include <mutex>

namespace vusk::test {
namespace {
std::mutex gMutex;
std::map<const QmlWarningCollector*, QStringList> gSinks;
QtMessageHandler gPrevious = nullptr;

void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  QtMessageHandler previous;
  {
    std::lock_guard lock(gMutex);
    if (type != QtDebugMsg && type != QtInfoMsg)
      for (auto& [owner, sink] : gSinks) sink.append(msg);
    previous = gPrevious;
  }
  // Called with the mutex released, so a handler that logs again does not deadlock.
  if (previous) previous(type, ctx, msg);
}
}  // namespace

QmlWarningCollector::QmlWarningCollector() {
  std::lock_guard lock(gMutex);
  if (gSinks.empty()) gPrevious = qInstallMessageHandler(collect);
  gSinks[this];
}

QmlWarningCollector::~QmlWarningCollector() {
  // Disconnected before the entry goes: a later warning would call add() on a dead collector.
  for (const auto& c : connections_) QObject::disconnect(c);
  std::lock_guard lock(gMutex);
  gSinks.erase(this);
  if (gSinks.empty()) {
    qInstallMessageHandler(gPrevious);
    gPrevious = nullptr;
  }
}

void QmlWarningCollector::watch(QQmlEngine& engine) {
  engine.setOutputWarningsToStandardError(false);
  connections_.push_back(
      QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& w) {
        for (const auto& e : w) add(e.toString());
      }));
}

void QmlWarningCollector::add(const QString& problem) {
  std::lock_guard lock(gMutex);
  gSinks[this].append(problem);
}

QStringList QmlWarningCollector::seen() const {
  std::lock_guard lock(gMutex);
  const auto it = gSinks.find(this);
  return it == gSinks.end() ? QStringList{} : it->second;
}

}  // namespace vusk::test
