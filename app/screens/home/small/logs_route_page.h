#pragma once

// The "/logs" route's page: the kit's adaptive page titled "Logs" around the logs view, which
// finds the page's scaffold and adds its search and export to the bar. Each view of the page
// makes its scaffold anew (a rebuilt view must not show the bar controls of the view before it,
// which went with that view), titled with the title here.

#include <QObject>
#include <QString>

namespace vusk::screens::home {

class LogsRoutePageModel : public QObject {
  Q_OBJECT
  // The page's title in the language in force when a view asks (a language change rebuilds the
  // views, which then ask again).
  Q_PROPERTY(QString title READ title CONSTANT)
 public:
  explicit LogsRoutePageModel(QObject* parent = nullptr);
  QString title() const;
};

}  // namespace vusk::screens::home
