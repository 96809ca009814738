/*
 * Keeps one process-wide pointer to the installed hooks without owning them, so whoever installs
 * hooks must uninstall them before destroying them; a do-nothing object stands in otherwise.
 */
#include "ui/shell/tour_hooks.h"

namespace fernhollow::ui {
namespace {

TourHooks*& installedTourHooks() {
    static TourHooks* hooks = nullptr;
    return hooks;
}

}  // namespace

TourHooks& TourHooks::current() {
    static TourHooks none;
    TourHooks* hooks = installedTourHooks();
    return hooks ? *hooks : none;
}

void TourHooks::install(TourHooks* hooks) { installedTourHooks() = hooks; }

void TourHooks::uninstall(TourHooks* hooks) {
    if (installedTourHooks() == hooks) installedTourHooks() = nullptr;
}

}  // namespace fernhollow::ui
