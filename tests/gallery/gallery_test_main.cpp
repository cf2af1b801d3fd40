// The gallery's tests start the web engine before the application object, as vusk-gallery does:
// the captcha dialog's page shows in a web view.

#include "support/web_engine_main.h"

int main(int argc, char** argv) { return vusk::test::runWebEngineTests(argc, argv); }
