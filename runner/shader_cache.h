#pragma once

#include <string>

namespace parlavox::runner {

// The graphics driver (Mesa) keeps compiled shaders in the user's cache folder and maps its
// index file into memory: on a full file system the first write through that mapping kills the
// process (SIGBUS) before any window. Called first in main, before the graphics stack loads:
// when the shader cache's folder cannot take a write of that index's size, the process runs
// without the driver's shader cache (MESA_SHADER_CACHE_DISABLE). It only costs speed, so
// nothing is said. A cache the user has set up or turned off is left as it is.
void disableShaderCacheOnAFullCacheFolder();

// The folder the driver's shader cache goes in: $MESA_SHADER_CACHE_DIR, else
// $XDG_CACHE_HOME/mesa_shader_cache, else ~/.cache/mesa_shader_cache.
std::string shaderCacheFolder();

// Whether a file of `bytes` can be written in `folder`, or in its nearest existing parent when
// it does not exist yet: a file is reserved there and removed.
bool folderTakesWrites(const std::string& folder, long bytes);

} // namespace parlavox::runner
