#pragma once

// The shared data-model records (models/) of what this module reads: the parsed remote
// configuration and the configuration settings, for the modules that take them in that form.

#include "models/remote_config.h"
#include "models/remote_configuration.h"
#include "panel/config_file_loader.h"
#include "panel/remote_config_document.h"

namespace vusk::board {

vusk::ParsedConfiguration toModelRecord(const ParsedConfiguration& c);
vusk::ConfigSettings toModelRecord(const ConfigSettings& s);

}  // namespace vusk::board
