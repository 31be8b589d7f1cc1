/*
 * Answers the page's window operations on a top-level window by matching the operation name in one
 * chain of comparisons. Queries reply with a value, actions reply null, and an unknown name fails
 * as command not found. Positions and sizes leave as physical pixels and arrive as physical values
 * turned logical, both through the window's content scale factor. Monitors are described from
 * wxDisplay, by index.
 */
#include "host/window_ops.hpp"

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/dispatcher.hpp"
#include "host/core/window_geometry.hpp"

namespace orlune::host {
namespace {

MonitorInfo monitor_info(unsigned index) {
    wxDisplay d(index);
    const wxRect g = d.GetGeometry();
    return {d.GetName().utf8_string(), {g.x, g.y}, {g.width, g.height}, d.GetScaleFactor()};
}

Json monitor_at(int index) {
    // Gives null for wxNOT_FOUND or an index outside the current displays, so a window or point on
    // no display answers null rather than building a wxDisplay from a bad index.
    if (index == wxNOT_FOUND || index < 0 || static_cast<unsigned>(index) >= wxDisplay::GetCount()) return nullptr;
    return monitor_json(monitor_info(static_cast<unsigned>(index)));
}

Json physical_point(wxPoint p, double scale) { return point_json({to_physical(p.x, scale), to_physical(p.y, scale)}); }
Json physical_size(wxSize s, double scale) {
    return size_json({to_physical(s.x, scale), to_physical(s.y, scale)});
}

}  // namespace

double window_scale(const wxTopLevelWindow& window) {
    // A factor of zero or less is taken as 1, so conversions are never scaled by a non-positive
    // factor.
    const double s = window.GetContentScaleFactor();
    return s > 0 ? s : 1.0;
}

Reply window_operation(wxTopLevelWindow& w, const std::string& op, const CommandArgs& args) {
    const double scale = window_scale(w);

    if (op == "available_monitors") {
        Json list = Json::array();
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) list.push_back(monitor_json(monitor_info(i)));
        return Reply::value(list);
    }
    if (op == "primary_monitor") {
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
            if (wxDisplay(i).IsPrimary()) return Reply::value(monitor_at(static_cast<int>(i)));
        // When no display reports itself primary, the first one stands in; with no displays at all
        // the reply is null.
        return Reply::value(monitor_at(wxDisplay::GetCount() > 0 ? 0 : wxNOT_FOUND));
    }
    if (op == "current_monitor") return Reply::value(monitor_at(wxDisplay::GetFromWindow(&w)));
    if (op == "monitor_from_point") {
        const double x = args.get<double>("x");
        const double y = args.get<double>("y");
        // The point arrives in physical pixels and is turned into logical ones with the window's
        // scale before asking which display holds it.
        return Reply::value(monitor_at(wxDisplay::GetFromPoint(wxPoint(to_logical(x, scale), to_logical(y, scale)))));
    }
    if (op == "cursor_position") return Reply::value(physical_point(wxGetMousePosition(), scale));
    if (op == "get_all_windows") return Reply::value(Json::array({"main"}));
    if (op == "scale_factor") return Reply::value(scale);
    // The inner position is the frame's screen position plus the client area's offset inside the
    // frame.
    if (op == "inner_position") return Reply::value(physical_point(w.GetScreenPosition() + w.GetClientAreaOrigin(), scale));
    if (op == "outer_position") return Reply::value(physical_point(w.GetPosition(), scale));
    if (op == "inner_size") return Reply::value(physical_size(w.GetClientSize(), scale));
    if (op == "outer_size") return Reply::value(physical_size(w.GetSize(), scale));
    if (op == "is_fullscreen") return Reply::value(w.IsFullScreen());
    if (op == "is_minimized") return Reply::value(w.IsIconized());
    if (op == "is_maximized") return Reply::value(w.IsMaximized());
    if (op == "is_focused") return Reply::value(w.IsActive());
    // This and the following flag queries read the window's style flags, not its live state.
    if (op == "is_decorated") return Reply::value(!w.HasFlag(wxBORDER_NONE));
    if (op == "is_resizable") return Reply::value(w.HasFlag(wxRESIZE_BORDER));
    if (op == "is_maximizable") return Reply::value(w.HasFlag(wxMAXIMIZE_BOX));
    if (op == "is_minimizable") return Reply::value(w.HasFlag(wxMINIMIZE_BOX));
    if (op == "is_closable") return Reply::value(w.HasFlag(wxCLOSE_BOX));
    if (op == "is_visible") return Reply::value(w.IsShown());
    if (op == "is_enabled") return Reply::value(w.IsEnabled());
    if (op == "is_always_on_top") return Reply::value(w.HasFlag(wxSTAY_ON_TOP));
    if (op == "title") return Reply::value(w.GetTitle().utf8_string());
    if (op == "theme") return Reply::value(wxSystemSettings::GetAppearance().IsDark() ? "dark" : "light");

    if (op == "show") {
        w.Show(true);
        w.Raise();
        return Reply::null();
    }
    if (op == "center") {
        w.Centre(wxBOTH);
        return Reply::null();
    }
    if (op == "maximize") {
        w.Maximize(true);
        return Reply::null();
    }
    if (op == "internal_toggle_maximize") {
        w.Maximize(!w.IsMaximized());
        return Reply::null();
    }
    if (op == "set_position") {
        const Point p = args.get_with("value", [&](const Json& v) { return logical_position(v, scale); });
        // wxSIZE_ALLOW_MINUS_ONE makes -1 a real coordinate instead of meaning "keep the current
        // one".
        w.Move(p.x, p.y, wxSIZE_ALLOW_MINUS_ONE);
        return Reply::null();
    }
    if (op == "set_size") {
        const Size s = args.get_with("value", [&](const Json& v) { return logical_size(v, scale); });
        // Sets the client area, so the size given is the inner size, the same one inner_size
        // reports.
        w.SetClientSize(s.width, s.height);
        return Reply::null();
    }
    // Every name not matched above ends here, named with the plugin prefix the page used.
    return Reply::failure(command_not_found("plugin:window|" + op));
}

}  // namespace orlune::host
