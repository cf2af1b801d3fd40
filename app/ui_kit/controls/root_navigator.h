#pragma once

// The app's root navigator: dialog routes over every page. The newest pushed dialog is the one
// shown, above a barrier (black at 38 % unless the content names its own colour under
// "barrierColor"); closing it shows the one under it again. Each push completes with the value
// its dialog was closed with, or none when it was dismissed, when the navigator is unmounted or
// when it goes away.
//
// Each dialog kind has a view, chosen by kind: the kit's own ("confirm", "options",
// "textInput") and those other modules add with setDialogView. A kind without a view falls back
// to the confirm view, which shows a title, a text and the actions the content lists.
//
// A dialog whose content holds a view-model under "model" is closed (with none) when that model
// emits closeRequested(). A kind with a model factory gets its model built from the content's
// properties when the content brings none; the navigator deletes that model once the dialog has
// closed.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/gate.h"
#include "foundation/toasts.h"

namespace vusk::ui {

// The modal barrier's colour when the content names none.
QColor defaultBarrierColor();

class RootNavigatorState final : public QObject, public RootNavigator {
  Q_OBJECT
  Q_PROPERTY(bool open READ open NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogKind READ dialogKind NOTIFY dialogChanged)
  Q_PROPERTY(QVariantMap dialogProperties READ dialogProperties NOTIFY dialogChanged)
  Q_PROPERTY(bool barrierDismissible READ barrierDismissible NOTIFY dialogChanged)
  Q_PROPERTY(QColor barrierColor READ barrierColor NOTIFY dialogChanged)
  Q_PROPERTY(int depth READ depth NOTIFY dialogChanged)
  // Rises with every push and pop: the view reloads the dialog when it moves.
  Q_PROPERTY(int routeSerial READ routeSerial NOTIFY dialogChanged)
  Q_PROPERTY(QUrl dialogView READ dialogView NOTIFY dialogChanged)
  // The shown view takes the navigator and the content's properties (`navigator`, `props`)
  // besides its model; other views are handed their model alone.
  Q_PROPERTY(bool dialogTakesContent READ dialogTakesContent NOTIFY dialogChanged)
  // The label of Close, for a dialog without actions of its own.
  Q_PROPERTY(QString closeText READ closeText CONSTANT)
 public:
  explicit RootNavigatorState(QObject* parent = nullptr);
  ~RootNavigatorState() override;

  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override;

  // How a dialog view is made: with its model alone, or also with the navigator and the
  // content's properties (a view that declares `navigator` and `props`).
  enum class ViewInputs { model, content };
  // The view that shows dialogs of `kind` (a later call replaces an earlier one).
  void setDialogView(const QString& kind, const QUrl& view, ViewInputs inputs = ViewInputs::model);
  QUrl dialogViewFor(const QString& kind) const;
  // Builds the view-model of a `kind` whose content has none (none from the factory: no model).
  using DialogModelFactory = std::function<QObject*(const QVariantMap& properties)>;
  void setDialogModelFactory(const QString& kind, DialogModelFactory factory);

  // While unmounted every push yields none at once.
  void setMounted(bool mounted);
  bool mounted() const { return mounted_; }

  bool open() const { return !routes_.empty(); }
  QString dialogKind() const;
  QVariantMap dialogProperties() const;
  bool barrierDismissible() const;
  QColor barrierColor() const;
  int depth() const { return static_cast<int>(routes_.size()); }
  int routeSerial() const { return serial_; }
  QUrl dialogView() const;
  bool dialogTakesContent() const;
  QString closeText() const;

  // Pops the shown dialog with `result` (an undefined value pops it with none).
  Q_INVOKABLE void finish(const QVariant& result);
  // A tap on the barrier or the back key: pops the shown dialog with none when it may be
  // dismissed.
  Q_INVOKABLE void barrierTapped();
  // Pops every dialog with none (the root view goes away).
  void dismissAll();

 signals:
  void dialogChanged();

 private slots:
  void onModelClose();

 private:
  struct Route {
    DialogContent content;
    bool barrierDismissible = true;
    std::shared_ptr<Gate> closed = std::make_shared<Gate>();
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
    QMetaObject::Connection closeRequest;
    QPointer<QObject> ownedModel;  // built by the kind's factory
  };
  void pop(std::optional<QVariant> result);
  void close(const std::shared_ptr<Gate>& closed, std::optional<QVariant> result);

  std::deque<Route> routes_;  // back: the dialog shown
  QHash<QString, QUrl> views_;
  QHash<QString, ViewInputs> inputs_;
  QHash<QString, DialogModelFactory> factories_;
  bool mounted_ = true;
  int serial_ = 0;
};

}  // namespace vusk::ui
