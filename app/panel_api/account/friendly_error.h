#pragma once

// The text a user sees for any failure, the locale test the error texts use, and the wrapper
// that runs one user action behind a busy flag and shows its failure in a dialog.

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk::panel_api {

// Never fails and never shows an exception name: the foundation's user text of the error; when
// that mapping itself fails, the text without its error-code suffix, or "Network error" when
// that still looks technical.
QString friendlyErrorText(const std::exception& error);
QString friendlyErrorText(std::exception_ptr error);
// The text mapper used by friendlyErrorText (tests replace it to make it fail).
void setUserTextMapperForTest(std::function<QString(const std::exception&)> mapper);

// True when the UI locale name starts with "zh" (also when it cannot be read).
bool isChineseUi();

// Shows the failure dialog (not awaited): title, then the friendly text.
void showFailureDialog(const QString& title, const QString& text);
QString defaultFailureTitle();

// Sets the busy flag, awaits the action and clears the flag again. A failure is shown in a
// dialog (title: `title`, else the catalogue's "Tip") before the flag is cleared, and the
// caller gets none.
template <class T>
QCoro::Task<std::optional<T>> runWithBusyFlag(std::function<void(bool)> setBusy,
                                              std::function<QCoro::Task<T>()> action,
                                              std::optional<QString> title = std::nullopt) {
  setBusy(true);
  std::exception_ptr failure;
  std::optional<T> result;
  try {
    T value = co_await action();
    result = std::move(value);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString t = title ? *title : defaultFailureTitle();
    showFailureDialog(t, friendlyErrorText(failure));
  }
  setBusy(false);
  co_return result;
}

// runWithBusyFlag over `owner`'s own busy flag, held through a guarded pointer: the owner (a
// QObject) may go while the action runs. An empty title leaves the failure dialog its default.
template <class T, class Owner>
QCoro::Task<std::optional<T>> runWithGuardedBusyFlag(Owner& owner, QString title,
                                                     std::function<QCoro::Task<T>()> action) {
  QPointer<Owner> guarded(&owner);
  std::function<void(bool)> setBusy = [guarded](bool on) {
    if (guarded) guarded->setBusy(on);
  };
  std::optional<QString> dialogTitle;
  if (!title.isEmpty()) dialogTitle = std::move(title);
  return runWithBusyFlag<T>(std::move(setBusy), std::move(action), std::move(dialogTitle));
}

}  // namespace vusk::panel_api
