#pragma once
// Answers the web view's requests for app://localhost: the embedded front-end files and the texts of
// large replies.
#include <wx/webviewfshandler.h>
#include <wx/webview.h>

#include "host/core/app_context.hpp"

namespace orlune::host {

class AppSchemeHandler : public wxWebViewHandler {
public:
    explicit AppSchemeHandler(const AppContext& context);
    wxFSFile* GetFile(const wxString& uri) override;

private:
    AssetServer serve_;
    std::shared_ptr<ReplyStore> replies_;
};

}  // namespace orlune::host
