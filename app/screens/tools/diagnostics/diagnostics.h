#pragma once

// The diagnostics services: what the connection, the panel and the logs say when something
// goes wrong, gathered for the user and for support.

namespace vusk::screens::tools {}
