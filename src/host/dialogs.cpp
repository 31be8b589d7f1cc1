/*
 * Implements the "dialog" plug-in. handle checks the operation and decodes the arguments at once,
 * then queues the dialog for a later event-loop turn. The queued lambda calls run_open, run_save
 * or run_message_box and answers through the call's responder. A dismissed dialog answers null; a
 * completed one answers paths or a boolean. The parent window is held by a weak reference, so a
 * window destroyed in the meantime leaves the dialog without a parent.
 */
#include "host/dialogs.hpp"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/window.h>
#include <wx/weakref.h>

#include "app/dispatcher.hpp"
#include "host/core/dialog_options.hpp"

namespace orlune::host {
namespace {

// Strings from the page are UTF-8; FromUTF8 converts them the same way whatever the current locale
// is.
wxString wx(const std::string& s) { return wxString::FromUTF8(s); }

// Titles of the file dialogs when the page gives none: the names the system's own dialogs carry in
// Chinese (the framework's defaults are English).
const char* const kOpenTitle = "打开";
const char* const kSaveTitle = "另存为";
const char* const kFolderTitle = "选择文件夹";
const char* const kAllFiles = "所有文件 (*)|*";

// A title the page supplied, even an empty one, is used instead of the fallback.
wxString title_or(const std::optional<std::string>& title, const char* fallback) {
    return wx(title ? *title : std::string(fallback));
}

// Each path is converted back to UTF-8, in the order the dialog returns them.
Json path_list(const wxArrayString& paths) {
    Json list = Json::array();
    for (const wxString& p : paths) list.push_back(p.utf8_string());
    return list;
}

Reply run_open(wxWindow* parent, const FileDialogOptions& o) {
    // start_location splits the default path into a folder part and a file part. For a folder
    // dialog the two are joined again by plain concatenation, or left empty when there is no
    // folder.
    const StartLocation start = start_location(o.default_path);
    if (o.directory) {
        long style = wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST | (o.multiple ? wxDD_MULTIPLE : 0);
        wxDirDialog dlg(parent, title_or(o.title, kFolderTitle),
                        wx(start.folder.empty() ? std::string() : start.folder + start.file), style);
        // Any result other than OK, such as closing the dialog, answers null rather than a
        // failure.
        if (dlg.ShowModal() != wxID_OK) return Reply::null();
        if (o.multiple) {
            wxArrayString paths;
            dlg.GetPaths(paths);
            // With multiple selection the reply is always an array, even for one chosen path;
            // otherwise it is a single string.
            return Reply::value(path_list(paths));
        }
        return Reply::value(dlg.GetPath().utf8_string());
    }
    // An empty filter list yields an empty wildcard, which is replaced by the all-files pattern
    // below.
    const std::string filter = wildcard(o.filters);
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | (o.multiple ? wxFD_MULTIPLE : 0);
    wxFileDialog dlg(parent, title_or(o.title, kOpenTitle), wx(start.folder), wx(start.file),
                     filter.empty() ? wx(kAllFiles) : wx(filter), style);
    if (dlg.ShowModal() != wxID_OK) return Reply::null();
    if (o.multiple) {
        wxArrayString paths;
        dlg.GetPaths(paths);
        return Reply::value(path_list(paths));
    }
    return Reply::value(dlg.GetPath().utf8_string());
}

Reply run_save(wxWindow* parent, const FileDialogOptions& o) {
    const StartLocation start = start_location(o.default_path);
    const std::string filter = wildcard(o.filters);
    // The save dialog never allows multiple selection and asks before overwriting an existing
    // file, so the reply is one path or null.
    wxFileDialog dlg(parent, title_or(o.title, kSaveTitle), wx(start.folder), wx(start.file),
                     filter.empty() ? wx(kAllFiles) : wx(filter),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return Reply::null();
    return Reply::value(dlg.GetPath().utf8_string());
}

// Info, and any value outside the listed cases, falls through to the information icon.
long icon_style(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning: return wxICON_WARNING;
        case MessageKind::Error: return wxICON_ERROR;
        case MessageKind::Info: break;
    }
    return wxICON_INFORMATION;
}

Reply run_message_box(wxWindow* parent, const std::string& op, const MessageOptions& o) {
    // Without a title from the page, the caption is the product name that was set as the display
    // name at start-up.
    const wxString caption = o.title ? wx(*o.title) : wxTheApp->GetAppDisplayName();
    // handle has already limited op to message, ask and confirm, so the final branch below serves
    // confirm.
    if (op == "message") {
        wxMessageDialog dlg(parent, wx(o.message), caption, wxOK | icon_style(o.kind));
        if (o.ok_label) dlg.SetOKLabel(wx(*o.ok_label));
        dlg.ShowModal();
        return Reply::null();
    }
    if (op == "ask") {
        wxMessageDialog dlg(parent, wx(o.message), caption, wxYES_NO | icon_style(o.kind));
        // The labels are replaced only when at least one is given; a missing one keeps the
        // toolkit's translated default.
        if (o.ok_label || o.cancel_label)
            dlg.SetYesNoLabels(o.ok_label ? wx(*o.ok_label) : wxString(_("&Yes")),
                               o.cancel_label ? wx(*o.cancel_label) : wxString(_("&No")));
        // Answers true for Yes, and false for No or for closing the box.
        return Reply::value(dlg.ShowModal() == wxID_YES);
    }
    wxMessageDialog dlg(parent, wx(o.message), caption, wxOK | wxCANCEL | icon_style(o.kind));
    if (o.ok_label || o.cancel_label)
        dlg.SetOKCancelLabels(o.ok_label ? wx(*o.ok_label) : wxString(_("&OK")),
                              o.cancel_label ? wx(*o.cancel_label) : wxString(_("&Cancel")));
    // Answers true only for OK; Cancel and closing the box give false.
    return Reply::value(dlg.ShowModal() == wxID_OK);
}

class DialogPlugin : public Plugin {
public:
    std::string name() const override { return "dialog"; }

    void handle(PluginCall call, wxWindow* window) override {
        const std::string& op = call.command.operation;
        const bool file_dialog = op == "open" || op == "save";
        const bool message_box = op == "message" || op == "ask" || op == "confirm";
        if (!file_dialog && !message_box) {
            call.respond(Reply::failure(command_not_found(call.name)));
            return;
        }
        // Decode now, so that bad arguments are answered at once; show the dialog later, outside
        // the web view's message callback.
        FileDialogOptions file_options;
        MessageOptions message;
        try {
            // CommandArgs and the option decoders throw InvalidArgs on bad input. That becomes a
            // failure reply before any dialog is queued.
            CommandArgs args(call.name, call.payload);
            if (file_dialog)
                file_options = file_dialog_options(args);
            else
                message = message_options(args);
        } catch (const InvalidArgs& e) {
            call.respond(Reply::failure(e.what()));
            return;
        }
        // The weak reference becomes null if the window is destroyed before the queued lambda
        // runs; the dialog then opens with no parent.
        wxWeakRef<wxWindow> parent(window);
        // Everything the dialog needs is captured by value, because call and window are out of
        // scope by the time the lambda runs.
        wxTheApp->CallAfter([parent, op, file_dialog, file_options, message, respond = std::move(call.respond)] {
            Reply reply;
            try {
                if (!file_dialog)
                    reply = run_message_box(parent.get(), op, message);
                else if (op == "open")
                    reply = run_open(parent.get(), file_options);
                else
                    reply = run_save(parent.get(), file_options);
            } catch (const std::exception& e) {
                // An exception while showing a dialog still ends in a reply, so the page's call is
                // answered exactly once.
                reply = Reply::failure(e.what());
            }
            respond(std::move(reply));
        });
    }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace orlune::host
