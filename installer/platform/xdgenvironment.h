#pragma once

// The XDG base-directory rules say a relative value of XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME or XDG_RUNTIME_DIR is
// invalid and is to be ignored, and so is a relative entry of XDG_DATA_DIRS
// or XDG_CONFIG_DIRS. Qt takes them as they are: this removes them from the
// process's environment (before the application object exists), so every
// folder, and the programs started, follow the rules.
namespace XdgEnvironment
{
void ignoreRelativeValues();
}
