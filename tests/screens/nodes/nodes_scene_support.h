#pragma once

// What the nodes screens' tests share: the app's side of the pages, recorded; and for the
// offscreen tests a view-model as a QML property value and a scene written to a file of its own
// (each test's temporary folder goes with the test).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <string>
#include <vector>

#include "screens/nodes/page/nodes_actions.h"

namespace vusk::screens::nodes {

// What the lists and the page ask of the app, recorded.
struct RecordingActions : NodesPageActions {
  std::vector<std::string> currentGroups;
  std::vector<std::string> batchRuns;
  std::vector<Mode> modes;
  int retries = 0;
  bool runResult = true;
  void setCurrentGroupName(const std::string& g) override { currentGroups.push_back(g); }
  QCoro::Task<bool> runBatchDelayTest(const std::string& g) override {
    batchRuns.push_back(g);
    co_return runResult;
  }
  void changeOutboundMode(Mode m) override { modes.push_back(m); }
  QCoro::Task<void> retryImportOrRefresh() override {
    ++retries;
    co_return;
  }
};

}  // namespace vusk::screens::nodes

namespace vusk::screens::nodes::scene {

inline QVariant obj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

inline QUrl sceneUrl(const QByteArray& qml) {
  static int written = 0;
  const QString path = QDir::temp().filePath(QStringLiteral("nodes-scene-%1-%2.qml")
                                                 .arg(QCoreApplication::applicationPid())
                                                 .arg(++written));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size()) return {};
  return QUrl::fromLocalFile(path);
}

}  // namespace vusk::screens::nodes::scene
