#pragma once
// Answers the web view's requests for app://localhost from the embedded front-end files.
#include <wx/webviewfshandler.h>
#include <wx/webview.h>

#include "host/core/app_context.hpp"

namespace orlune::host {

class AppSchemeHandler : public wxWebViewHandler {
public:
    explicit AppSchemeHandler(AssetServer serve);
    wxFSFile* GetFile(const wxString& uri) override;

private:
    AssetServer serve_;
};

}  // namespace orlune::host
