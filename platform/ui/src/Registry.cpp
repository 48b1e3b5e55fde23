/*
 * Keeps dialog and menu templates by id in two maps built on first use, so registration may run
 * during static initialisation. Registering an id again overwrites its template in place, and
 * pointers already returned then show the new content.
 */
#include "ui/DialogTemplate.h"

#include <map>

namespace ui {
namespace {
std::map<UINT, DialogTemplate>& dialogs() {
    static std::map<UINT, DialogTemplate> d;
    return d;
}
std::map<UINT, MenuTemplate>& menus() {
    static std::map<UINT, MenuTemplate> m;
    return m;
}
} // namespace

void registerDialogTemplate(UINT id, DialogTemplate tmpl) {
    dialogs()[id] = std::move(tmpl);
}

const DialogTemplate* findDialogTemplate(UINT id) {
    auto it = dialogs().find(id);
    return it == dialogs().end() ? nullptr : &it->second;
}

void registerMenuTemplate(UINT id, MenuTemplate tmpl) {
    menus()[id] = std::move(tmpl);
}

const MenuTemplate* findMenuTemplate(UINT id) {
    auto it = menus().find(id);
    return it == menus().end() ? nullptr : &it->second;
}

} // namespace ui
