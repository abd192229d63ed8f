/*
 * Works out where the graphics driver would keep its shader cache and tries to reserve a file of
 * the index's size there. If that fails, an environment variable turns the cache off for this
 * process.
 */
#include "runner/shader_cache.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace parlavox::runner {

namespace {

// The driver's index of cached shaders: 65,536 keys of 20 bytes and a header, with room to spare.
constexpr long kShaderIndexBytes = 2L * 1024 * 1024;

// An unset variable and an empty one both come back as "", so callers need a single test.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string shaderCacheFolder()
{
    std::string folder = environment("MESA_SHADER_CACHE_DIR");
    if (!folder.empty()) return folder;
    folder = environment("XDG_CACHE_HOME");
    if (folder.empty()) {
        const std::string home = homeFolder();
        if (home.empty()) return {};
        folder = home + "/.cache";
    }
    return folder + "/mesa_shader_cache";
}

bool folderTakesWrites(const std::string& folder, long bytes)
{
    // The driver creates the folders it misses: what it writes lands in the nearest one that exists.
    std::string existing = folder;
    // Cuts one path component per round: with only /home/u present,
    // /home/u/.cache/mesa_shader_cache becomes /home/u/.cache, then /home/u. For "/data" the cut
    // leaves nothing, so the root is put back. A relative name without a slash ends empty.
    while (!existing.empty() && !isFolder(existing)) {
        const std::string::size_type slash = existing.find_last_of('/');
        existing = slash == std::string::npos ? std::string() : existing.substr(0, slash);
        if (existing.empty() && slash == 0) existing = "/";
    }
    // With no folder to test there is no sign of a full disk, so the cache stays on.
    if (existing.empty()) return true;
    std::string name = existing + "/.parlavox-space-XXXXXX";
    // mkostemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // This allocates real blocks, where merely setting the length could leave a sparse file that a
    // full disk accepts. It returns the error number itself, 0 on success.
    const bool reserved = ::posix_fallocate(fd, 0, bytes) == 0;
    ::unlink(path.data());
    ::close(fd);
    return reserved;
}

void disableShaderCacheOnAFullCacheFolder()
{
    // Presence alone counts here: a variable set to any value, even an empty one, leaves the
    // environment untouched.
    for (const char* disabled : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        if (std::getenv(disabled)) return;
    }
    const std::string folder = shaderCacheFolder();
    if (folder.empty() || folderTakesWrites(folder, kShaderIndexBytes)) return;
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

} // namespace parlavox::runner
