#pragma once

// Collects every QML warning and error while it lives: the engines' warnings it watches and
// whatever reaches the message handler as a warning, critical or fatal message. Collectors may
// nest; each sees what was reported while it lived.

#include <QMetaObject>
#include <QStringList>
#include <vector>

class QQmlEngine;

namespace vusk::test {

class QmlWarningCollector {
 public:
  QmlWarningCollector();
  ~QmlWarningCollector();
  QmlWarningCollector(const QmlWarningCollector&) = delete;
  QmlWarningCollector& operator=(const QmlWarningCollector&) = delete;

  // Takes the engine's warnings (and stops it printing them itself).
  void watch(QQmlEngine& engine);
  void add(const QString& problem);
  QStringList seen() const;

 private:
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace vusk::test
