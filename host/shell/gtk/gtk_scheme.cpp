// The page's private origin, "tovel://app/": every request is answered by the host's request handler.
#include <libsoup/soup.h>

#include "shell/gtk/gtk_shell.hpp"

namespace tovel::shell::gtk {
namespace {

void answer(WebKitURISchemeRequest* request, const Response& response) {
  // The bytes live in the executable's page folder for the whole run, so the stream does not copy them.
  const auto stream = adopt(g_memory_input_stream_new_from_data(response.body.data(),
                                                                static_cast<gssize>(response.body.size()), nullptr));
  const auto owned = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  WebKitURISchemeResponse* reply = owned.get();
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response.contentType.c_str());
  // Without an explicit header, fetch() in the page sees no Content-Type at all. The response takes
  // the headers over.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", response.contentType.c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
}

void onPageRequest(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const char* address = webkit_uri_scheme_request_get_uri(request);
  const auto uri = adopt(g_uri_parse(address, G_URI_FLAGS_ENCODED, nullptr));
  const bool ours = uri && g_strcmp0(g_uri_get_host(uri.get()), kOriginHost) == 0;
  const std::string path = uri ? g_uri_get_path(uri.get()) : "";
  if (!ours || !shell->requestHandler()) {
    answer(request, {404, "text/plain; charset=utf-8", "404 page not found\n"});
    return;
  }
  answer(request, shell->requestHandler()(path.empty() ? "/" : path));
}

}  // namespace

void registerPageScheme(GtkShell& shell, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, onPageRequest, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled so modules, workers and storage behave as on https; never local, under
  // which module imports hang.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace tovel::shell::gtk
