#include "foundation/web_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include "foundation/logger.h"

namespace vusk::web {

namespace {

struct Loaded {
  QList<QByteArray> schemes;
  bool tried = false;
  WebEngine* engine = nullptr;
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

// Where the library may be: where this build put it, then beside the program and in the lib
// folder next to the program's.
QStringList libraryCandidates() {
  QStringList paths;
#ifdef VUSK_WEB_ENGINE_LIBRARY
  paths << QStringLiteral(VUSK_WEB_ENGINE_LIBRARY);
#endif
#ifdef VUSK_WEB_ENGINE_LIBRARY_NAME
  if (QCoreApplication::instance()) {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(VUSK_WEB_ENGINE_LIBRARY_NAME);
    paths << here.filePath(name) << here.filePath(QStringLiteral("../lib/") + name);
  }
#endif
  return paths;
}

}  // namespace

void declareAppScheme(const QByteArray& scheme) {
  Loaded& l = loaded();
  if (l.tried) {
    logWarn(QStringLiteral("[web] scheme declared after the engine's library loaded: ") +
            QString::fromLatin1(scheme));
    return;
  }
  if (!l.schemes.contains(scheme)) l.schemes << scheme;
}

WebEngine* webEngine() {
  Loaded& l = loaded();
  if (l.tried) return l.engine;
  l.tried = true;
  QStringList errors;
  for (const QString& path : libraryCandidates()) {
    if (!QFileInfo::exists(path)) continue;
    QLibrary library(path);
    // Kept loaded for the rest of the process: the engine cannot be unloaded.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry = reinterpret_cast<WebEngineEntry>(library.resolve(kWebEngineEntry));
    if (!entry) {
      errors << library.errorString();
      continue;
    }
    l.engine = entry(l.schemes);
    logInfo(QStringLiteral("[web] engine library loaded: ") + path);
    return l.engine;
  }
  logWarn(QStringLiteral("[web] engine library not loaded: ") +
          (errors.isEmpty() ? QStringLiteral("not found") : errors.join(QStringLiteral("; "))));
  return nullptr;
}

}  // namespace vusk::web
