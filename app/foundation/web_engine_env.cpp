/*
 * Fills in Qt WebEngine's environment variables where they are unset or empty; it has to run
 * before the engine starts, since later changes do not reach a running engine.
 */
#include "foundation/web_engine_env.h"

#include <QByteArray>
#include <QtGlobal>

namespace vusk {

const char* quietWebEngineFlags() {
  return "--disable-gpu --disable-background-networking --disable-component-update "
         "--disable-sync --no-first-run";
}

void prepareWebEngineEnvironment(bool runningAsRoot) {
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", quietWebEngineFlags());
  if (runningAsRoot && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace vusk
