/*
 * Serves the web view's requests for the app scheme. GetFile keeps only addresses of the app
 * origin and passes the request path to serve_app_request, with the asset server and reply store
 * taken from the context. It wraps the answer's body in a stream that the returned file owns. A
 * foreign origin or no answer yields null.
 */
#include "host/scheme_handler.hpp"

#include <wx/filesys.h>
#include <wx/mstream.h>

#include <string>

#include "host/core/origin.hpp"

namespace orlune::host {
namespace {

// A memory stream that owns the bytes it serves.
struct BodyHolder {
    std::string body;
};
// BodyHolder is listed as a base before wxMemoryInputStream, so the string is built first and the
// stream's pointer into it stays valid for the stream's whole life.
class BodyStream : private BodyHolder, public wxMemoryInputStream {
public:
    explicit BodyStream(std::string bytes)
        : BodyHolder{std::move(bytes)}, wxMemoryInputStream(body.data(), body.size()) {}
};

}  // namespace

AppSchemeHandler::AppSchemeHandler(const AppContext& context)
    : wxWebViewHandler(std::string(kAppScheme)), serve_(context.serve_asset), replies_(context.replies) {}

wxFSFile* AppSchemeHandler::GetFile(const wxString& uri) {
    const std::string address = uri.utf8_string();
    if (!is_app_origin(address)) return nullptr;
    auto response = serve_app_request(serve_, replies_.get(), request_path(address));
    if (!response) return nullptr;
    return new wxFSFile(new BodyStream(std::move(response->body)), uri,
                        wxString::FromUTF8(response->content_type), wxString(), wxDateTime::Now());
}

}  // namespace orlune::host
