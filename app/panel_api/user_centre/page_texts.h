#pragma once

// The failure details the user-centre toasts add after their catalogue text.

#include <QString>
#include <exception>
#include <optional>

namespace vusk::panel_api {

// The friendly error text when the text looks technical, else the text unchanged.
QString sanitizeErrorText(const QString& text);
// The detail of a panel error (its own message, sanitised); none for any other error.
std::optional<QString> panelErrorDetail(std::exception_ptr error);
// `base`, followed by ": " and the panel error's detail when there is one.
QString withPanelDetail(const QString& base, std::exception_ptr error);

}  // namespace vusk::panel_api

#include <qcoro/qcorotask.h>

namespace vusk::panel_api {

// The confirmation dialog of an action that cannot be undone: actions cancel (false) and
// `confirmText` (true, marked "destructive"); true only when confirmed.
QCoro::Task<bool> confirmDestructive(QString title, QString body, QString confirmText);

}  // namespace vusk::panel_api
