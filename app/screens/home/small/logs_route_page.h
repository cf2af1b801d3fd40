#pragma once

// The "/logs" route's page: the kit's adaptive page titled "Logs" around the logs view, which
// finds the page's scaffold and adds its search and export to the bar.

#include <QObject>

#include "ui_kit/controls/page_scaffold.h"

namespace vusk::screens::home {

class LogsRoutePageModel : public QObject {
  Q_OBJECT
  // The page's PageScaffoldState, titled in the current language.
  Q_PROPERTY(QObject* scaffold READ scaffoldObject CONSTANT)
 public:
  explicit LogsRoutePageModel(QObject* parent = nullptr);
  ui::PageScaffoldState& scaffold() { return scaffold_; }
  QObject* scaffoldObject() { return &scaffold_; }

 private:
  ui::PageScaffoldState scaffold_;
};

}  // namespace vusk::screens::home
