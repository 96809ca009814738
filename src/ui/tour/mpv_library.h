#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace fernhollow::ui {

// libmpv, opened the first time a clip plays. Linked in, it brought some two hundred libraries that
// every start of the application loaded and searched for symbols, clip or no clip. Opened with its
// own symbol scope, so what it pulls in never joins the application's lookups.
struct MpvLibrary {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
    decltype(&::mpv_render_context_update) renderContextUpdate = nullptr;
    decltype(&::mpv_render_context_render) renderContextRender = nullptr;
    decltype(&::mpv_render_context_free) renderContextFree = nullptr;

    // The library, opened once; throws std::runtime_error saying which library or function is
    // missing (the clip then shows its placeholder).
    static const MpvLibrary& get();
};

}  // namespace fernhollow::ui
