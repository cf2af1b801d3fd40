/*
 * Connects the controller lifecycle to the settings store, the quit dialog, the window controller,
 * the toasts and the issue tags. bindLifecycleHooks installs small lambdas, and the longer steps
 * are coroutines that the lambdas start or return. A failed save or window close ends in the log
 * and does not reach the lifecycle as an error.
 */
#include "shell/composition/lifecycle_hooks.h"

#include <QVariantList>

#include "foundation/config_persistence.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "foundation/window_control.h"
#include "models/config_document.h"
#include "net/download_backoff.h"
#include "shell/boot/crash_reporting.h"
#include "state/app_holders.h"

namespace vusk::shell {

// Both references are used after the coroutine may have suspended, so the store and the container
// must outlive the save, not just the call.
QCoro::Task<void> saveSettingsDocument(PreferencesStore& prefs, state::Container& container) {
  // The document is read when the save writes, not when it was asked for.
  std::function<QJsonObject()> document = [&container] {
    return configToDocument(container.read(holders::configHolder));
  };
  QCoro::Task<bool> saving = savePreferences(prefs, std::move(document));
  const bool saved = co_await std::move(saving);
  if (!saved) appLog(QStringLiteral("[prefs] 保存配置失败"));
}

// The result strings are a contract with askQuitChoice, which compares the answer with "retry".
// Renaming that result here alone would turn the Retry button into a quit.
DialogContent quitChoiceDialogContent() {
  DialogContent content;
  content.kind = QStringLiteral("confirm");
  content.properties = {
      {QStringLiteral("title"),
       userMessage("quitDisconnectFailedTitle", "Couldn't disconnect VPN")},
      {QStringLiteral("content"),
       userMessage("quitDisconnectFailedDesc",
                   "The VPN could not be disconnected before quitting. You can retry, or quit "
                   "anyway (the app will still try to restore the system proxy and stop the "
                   "core).")},
      {QStringLiteral("contentStyled"), false},
      {QStringLiteral("width"), 300},
      {QStringLiteral("actions"),
       QVariantList{
           QVariantMap{{QStringLiteral("label"), userMessage("quitAnyway", "Quit anyway")},
                       {QStringLiteral("result"), QStringLiteral("quitAnyway")}},
           QVariantMap{{QStringLiteral("label"), userMessage("quitRetryDisconnect", "Retry")},
                       {QStringLiteral("result"), QStringLiteral("retry")}},
       }},
  };
  return content;
}

// Showing the window is awaited before the dialog is opened, so the question does not appear on a
// window that is still hidden or coming up.
QCoro::Task<QuitChoice> askQuitChoice(GlobalNavigator& navigator) {
  if (WindowController* window = windowController()) {
    try {
      QCoro::Task<void> showing = window->showMainWindow();
      co_await std::move(showing);
    } catch (...) {
      // The dialog is still worth showing on a window that did not come up.
    }
  }
  QCoro::Task<std::optional<QVariant>> asking =
      showRootDialog(navigator, quitChoiceDialogContent(), false);
  const std::optional<QVariant> answer = co_await std::move(asking);
  // An empty answer skips the comparison and falls through to quitting, so a dialog that could not
  // be shown does not hold up the exit.
  if (answer && answer->toString() == QLatin1String("retry")) co_return QuitChoice::retry;
  co_return QuitChoice::quitAnyway;
}

namespace {
// This runs detached with nobody awaiting it, so both handlers end the failure here: the first
// logs the exception's text, the second catches whatever is not a std::exception.
QCoro::Task<void> destroyMainWindow() {
  WindowController* window = windowController();
  if (!window) co_return;
  try {
    QCoro::Task<void> destroying = window->destroyWindow();
    co_await std::move(destroying);
  } catch (const std::exception& e) {
    appLog(QStringLiteral("[exit] 关闭窗口失败: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    appLog(QStringLiteral("[exit] 关闭窗口失败"));
  }
}
}  // namespace

void bindLifecycleHooks(ControllerLifecycle& lifecycle, LifecycleHookParts parts) {
  ControllerLifecycle::Hooks& hooks = lifecycle.hooks();
  // The hooks outlive this call while parts is a local copy, so the lambdas capture pointers to
  // the objects behind its references and never parts itself.
  GlobalNavigator* navigator = &parts.navigator;
  hooks.askQuitChoice = [navigator](QuitSource) { return askQuitChoice(*navigator); };
  PreferencesStore* prefs = &parts.prefs;
  state::Container* container = &parts.container;
  hooks.savePreferences = [prefs, container] { return saveSettingsDocument(*prefs, *container); };
  // The hook returns without waiting for the window to be destroyed.
  hooks.destroyWindow = [] { startDetached(destroyMainWindow()); };
  hooks.toast = [](const QString& text, Millis duration) { showToast(text, duration); };
  // A change of network also forgets which direct downloads were found dead.
  hooks.clearLookupCaches = [] { downloadBackoff().clearAll(); };
  // The scope is captured as a raw pointer and used on each tag; without one the hook is left
  // untouched.
  if (CrashReportScope* scope = parts.crashScope) {
    hooks.setIssueTag = [scope](const QString& key, const QString& value) {
      scope->setTag(key, value);
    };
  }
}

}  // namespace vusk::shell
