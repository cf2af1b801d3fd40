#include "app_entry.h"

namespace vusk {

QUrl appRootUrl() { return QUrl(QStringLiteral("qrc:/Vusk/App/qml/Main.qml")); }

}  // namespace vusk
