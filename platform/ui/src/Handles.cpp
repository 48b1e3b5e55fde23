/*
 * Links toolkit windows to CWnd objects and drops the links when a window is destroyed. wrapperOf
 * prefers the permanent object and otherwise makes a temporary wrapper, which the map owns.
 * Windows entered in the maps go through native::track, whose destroy handler calls forget, so no
 * entry outlives its window. The same shared maps remember which children were hidden by parking,
 * and a separate table holds the factories for custom window classes.
 */
#include "Handles.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ui::detail {
namespace {

struct Maps {
    std::unordered_map<wxWindow*, std::vector<wxWindow*>> parked;
    // Not owned: the objects belong to whoever attached them.
    std::unordered_map<wxWindow*, CWnd*> permanent;
    std::unordered_map<wxWindow*, std::unique_ptr<CWnd>> temporary;
    std::unordered_set<wxWindow*> tracked;
};

Maps& maps() {
    static Maps m;
    return m;
}

void forget(wxWindow* window) {
    Maps& m = maps();
    // Untracking lets a later window at the same address be tracked afresh.
    m.tracked.erase(window);
    m.parked.erase(window);
    // The window may also be a parked child of another one; left in that list, it would be shown
    // after its destruction.
    for (auto& [top, children] : m.parked)
        children.erase(std::remove(children.begin(), children.end(), window), children.end());
    if (auto it = m.permanent.find(window); it != m.permanent.end()) {
        CWnd* object = it->second;
        // The entry goes first, so onWindowDestroyed can no longer find the object through this
        // window.
        m.permanent.erase(it);
        object->onWindowDestroyed();
    }
    if (auto it = m.temporary.find(window); it != m.temporary.end()) {
        std::unique_ptr<CWnd> wrapper = std::move(it->second);
        m.temporary.erase(it);
        // Cleared before the wrapper is destroyed at the end of this block, so its destructor does
        // not see a dead handle.
        wrapper->m_hWnd = nullptr;
    }
}

} // namespace

void attachPermanent(wxWindow* window, CWnd* object) {
    native::track(window);
    maps().permanent[window] = object;
}

void detachPermanent(wxWindow* window, CWnd* object) {
    auto& p = maps().permanent;
    // Erases only the object's own link; one that another object has since attached stays.
    if (auto it = p.find(window); it != p.end() && it->second == object)
        p.erase(it);
}

CWnd* permanentOf(wxWindow* window) {
    auto& p = maps().permanent;
    auto it = p.find(window);
    return it == p.end() ? nullptr : it->second;
}

CWnd* wrapperOf(wxWindow* window) {
    if (!window)
        return nullptr;
    if (CWnd* object = permanentOf(window))
        return object;
    auto& t = maps().temporary;
    auto it = t.find(window);
    if (it != t.end())
        return it->second.get();
    native::track(window);
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = native::toHwnd(window);
    // The map may move its unique_ptr about, but the CWnd stays put, so this pointer holds until
    // the window is destroyed.
    CWnd* raw = wrapper.get();
    t.emplace(window, std::move(wrapper));
    return raw;
}

void setChildrenParked(wxWindow* window, bool parked) {
    Maps& m = maps();
    auto it = m.parked.find(window);
    if (parked) {
        if (it != m.parked.end())
            return;
        native::track(window);
        std::vector<wxWindow*> hidden;
        for (wxWindow* child : window->GetChildren())
            if (!child->IsTopLevel() && child->IsShown()) {
                native::track(child);
                child->Hide();
                hidden.push_back(child);
            }
        // Stored even when empty, since the entry itself marks the window as parked. A second
        // parking would otherwise replace the list with one lacking the children already hidden.
        m.parked.emplace(window, std::move(hidden));
        return;
    }
    if (it == m.parked.end())
        return;
    std::vector<wxWindow*> hidden = std::move(it->second);
    m.parked.erase(it);
    for (wxWindow* child : hidden)
        child->Show();
}

// Looks at direct children only and returns the first with the id.
wxWindow* childById(wxWindow* parent, int id) {
    if (!parent)
        return nullptr;
    for (wxWindow* child : parent->GetChildren())
        if (child->GetId() == id)
            return child;
    return nullptr;
}

} // namespace ui::detail

namespace ui::native {

void track(wxWindow* window) {
    if (!window)
        return;
    // A second handler for the same window would run forget twice.
    if (!detail::maps().tracked.insert(window).second)
        return;
    // The destroy event travels up to the parents too: only the window's own
    // counts.
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == window)
            detail::forget(window);
        event.Skip();
    });
}

namespace {
std::unordered_map<std::string, WindowFactory>& classes() {
    static std::unordered_map<std::string, WindowFactory> c;
    return c;
}
} // namespace

void registerWindowClass(const std::string& className, WindowFactory factory) {
    classes()[className] = std::move(factory);
}

// The pointer leads into the table and stays valid as other classes are added; registering the
// same name again changes the factory it points to.
const WindowFactory* findWindowClass(const std::string& className) {
    auto it = classes().find(className);
    return it == classes().end() ? nullptr : &it->second;
}

} // namespace ui::native
