/*
 * Finds the libmpv functions the clips need at run time and hands them out as one table of
 * pointers. The first call of get() opens the library and looks up each function by name; the
 * result, a full table or an error text, is kept for the life of the process. A failed load is
 * therefore not tried again: later calls throw the same text.
 */
#include "ui/tour/mpv_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace fernhollow::ui {

namespace {

// The soname of the client API the headers describe (major version 2: libmpv.so.2).
std::string mpvSoname() { return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16); }

// Keeps a failure as data instead of an exception. Had loadMpv thrown, the static in get() would
// stay uninitialized and the next call would load again.
struct LoadedMpv {
    MpvLibrary library;
    std::string error;  // empty once every function is found
};

template <typename Function>
bool resolveMpvFunction(void* handle, const char* name, Function& into, std::string& error) {
    into = reinterpret_cast<Function>(dlsym(handle, name));
    // Only the first missing name is kept: if mpv_command and mpv_wait_event are both absent, the
    // error names mpv_command.
    if (!into && error.empty()) error = mpvSoname() + " has no " + name;
    return into != nullptr;
}

LoadedMpv loadMpv() {
    LoadedMpv loaded;
    // Never closed: the player's threads may outlive any one clip.
    void* handle = dlopen(mpvSoname().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, and building a std::string from null is undefined, so the
        // soname stands in.
        const char* why = dlerror();
        loaded.error = "the video player library could not be loaded (" + std::string(why ? why : mpvSoname()) + ")";
        return loaded;
    }
    MpvLibrary& m = loaded.library;
    std::string& e = loaded.error;
    resolveMpvFunction(handle, "mpv_create", m.create, e);
    resolveMpvFunction(handle, "mpv_initialize", m.initialize, e);
    resolveMpvFunction(handle, "mpv_set_option_string", m.setOptionString, e);
    resolveMpvFunction(handle, "mpv_command", m.command, e);
    resolveMpvFunction(handle, "mpv_observe_property", m.observeProperty, e);
    resolveMpvFunction(handle, "mpv_get_property", m.getProperty, e);
    resolveMpvFunction(handle, "mpv_wait_event", m.waitEvent, e);
    resolveMpvFunction(handle, "mpv_set_wakeup_callback", m.setWakeupCallback, e);
    resolveMpvFunction(handle, "mpv_error_string", m.errorString, e);
    resolveMpvFunction(handle, "mpv_terminate_destroy", m.terminateDestroy, e);
    resolveMpvFunction(handle, "mpv_render_context_create", m.renderContextCreate, e);
    resolveMpvFunction(handle, "mpv_render_context_set_update_callback", m.renderContextSetUpdateCallback, e);
    resolveMpvFunction(handle, "mpv_render_context_update", m.renderContextUpdate, e);
    resolveMpvFunction(handle, "mpv_render_context_render", m.renderContextRender, e);
    resolveMpvFunction(handle, "mpv_render_context_free", m.renderContextFree, e);
    return loaded;
}

}  // namespace

const MpvLibrary& MpvLibrary::get() {
    static const LoadedMpv loaded = loadMpv();
    if (!loaded.error.empty()) throw std::runtime_error(loaded.error);
    return loaded.library;
}

}  // namespace fernhollow::ui
