#pragma once

// The texts of two small rows the settings, home and routing pages share: the route (node
// line) selector and one per-app routing rule. The rows themselves are RouteSelectorRow.qml
// and AppRoutingRuleRow.qml; their owners give them what they show and act on their signals.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vusk::ui {

// What a routing rule row shows.
struct AppRoutingRuleRowText {
  QString title;
  QString subtitle;
  int subtitleLines = 2;
  bool warning = false;  // the target is gone: the subtitle is in the error colour
  bool operator==(const AppRoutingRuleRowText&) const = default;
};
// Title: the label when there is one, else the process name. Subtitle: for a gone target the
// target, " · " and the "no longer exists" notice (four lines); else the target, with " · "
// and the process name after it when the title is the label.
AppRoutingRuleRowText appRoutingRuleRowText(const QString& processName, const QString& label,
                                            const QString& target, bool targetGone);

// The route selector's value: the chosen line's name, or "Default route" without one.
QString routeSelectorValue(const QString& chosenLine);

class AppRoutingRuleRowModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString processName READ processName WRITE setProcessName NOTIFY changed)
  Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
  Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
  Q_PROPERTY(bool targetGone READ targetGone WRITE setTargetGone NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(int subtitleLines READ subtitleLines NOTIFY changed)
  Q_PROPERTY(bool warning READ warning NOTIFY changed)
  Q_PROPERTY(QString deleteText READ deleteText CONSTANT)
 public:
  explicit AppRoutingRuleRowModel(QObject* parent = nullptr) : QObject(parent) {}

  QString processName() const { return processName_; }
  void setProcessName(const QString& v);
  QString label() const { return label_; }
  void setLabel(const QString& v);
  QString target() const { return target_; }
  void setTarget(const QString& v);
  bool targetGone() const { return targetGone_; }
  void setTargetGone(bool v);
  QString title() const { return text().title; }
  QString subtitle() const { return text().subtitle; }
  int subtitleLines() const { return text().subtitleLines; }
  bool warning() const { return text().warning; }
  QString deleteText() const;

 signals:
  void changed();

 private:
  AppRoutingRuleRowText text() const;
  QString processName_, label_, target_;
  bool targetGone_ = false;
};

class RouteSelectorRowModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The name of the chosen node line; empty for the default route.
  Q_PROPERTY(QString chosenLine READ chosenLine WRITE setChosenLine NOTIFY changed)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString value READ value NOTIFY changed)
 public:
  explicit RouteSelectorRowModel(QObject* parent = nullptr) : QObject(parent) {}
  QString chosenLine() const { return chosenLine_; }
  void setChosenLine(const QString& v);
  QString title() const;
  QString value() const { return routeSelectorValue(chosenLine_); }

 signals:
  void changed();

 private:
  QString chosenLine_;
};

}  // namespace vusk::ui
