/*
 * Turns a dialog's property map into a model for its view and carries the answer back to the
 * navigator. The view and a model factory are registered under one dialog kind; each model the
 * factory makes has its answer wired to the navigator's finish.
 */
#include "screens/account/devices/kick_others_dialog.h"

#include <QPointer>
#include <QVariantList>

#include "foundation/user_messages.h"
#include "panel_api/user_centre/devices.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {

KickOthersDialogModel::KickOthersDialogModel(const QVariantMap& properties, QObject* parent)
    : QObject(parent),
      title_(properties.value(QStringLiteral("title")).toString()),
      content_(properties.value(QStringLiteral("content")).toString()),
      option_(properties.value(QStringLiteral("checkbox")).toString()) {
  const QVariantList actions = properties.value(QStringLiteral("actions")).toList();
  for (const QVariant& a : actions) {
    // The "result" flag picks the button, not the position in the list. A missing flag reads as
    // false and names the cancel button.
    const QVariantMap action = a.toMap();
    (action.value(QStringLiteral("result")).toBool() ? confirm_ : cancel_) =
        action.value(QStringLiteral("label")).toString();
  }
  if (cancel_.isEmpty()) cancel_ = userMessage("cancel", "Cancel");
  // A confirm action without a label borrows the dialog's title.
  if (confirm_.isEmpty()) confirm_ = title_;
}

void KickOthersDialogModel::setChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  emit checkedChanged();
}

void KickOthersDialogModel::answer(bool confirmed) {
  emit answered({{QStringLiteral("confirmed"), confirmed}, {QStringLiteral("checked"), checked_}});
}

QUrl kickOthersDialogView() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/KickOthersDialog.qml"));
}

void installDevicesDialogs(ui::RootNavigatorState& navigator) {
  // Held weakly, so an answer that comes after the navigator is gone is dropped.
  QPointer<ui::RootNavigatorState> shownOn(&navigator);
  const QString kind = QString::fromLatin1(panel_api::kKickOthersDialogKind);
  navigator.setDialogView(kind, kickOthersDialogView());
  navigator.setDialogModelFactory(kind, [shownOn](const QVariantMap& properties) -> QObject* {
    auto* model = new KickOthersDialogModel(properties);
    // The model is also the connection's context: the connection ends with it, so the captured
    // pointer is valid whenever the lambda runs.
    QObject::connect(
        model, &KickOthersDialogModel::answered, model,
        [shownOn, model](const QVariantMap& result) {
          // Only the dialog this model belongs to is answered.
          if (!shownOn) return;
          if (shownOn->dialogProperties().value(QStringLiteral("model")).value<QObject*>() != model)
            return;
          shownOn->finish(result);
        });
    return model;
  });
}

}  // namespace vusk::screens::account
