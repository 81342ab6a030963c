#include "linux/page_view.h"

#include "dorsk/base/encoding.h"
#include "dorsk/base/panic.h"

namespace dorsk::platform {
namespace {

constexpr const char* kScheme = "tallowick-page";
constexpr std::string_view kOrigin = "tallowick-page://app/";

using GText = CHandle<char, g_free>;
using Bytes = CHandle<GBytes, g_bytes_unref>;

void serve_page_file(WebKitURISchemeRequest* request, void* bundle) {
  const std::string path = percent_decode(webkit_uri_scheme_request_get_path(request));
  GError* error = nullptr;
  const Bytes file(g_resource_lookup_data(static_cast<GResource*>(bundle), path.c_str(),
                                          G_RESOURCE_LOOKUP_FLAGS_NONE, &error));
  const CHandle<GError, g_error_free> owner(error);
  if (!file) return webkit_uri_scheme_request_finish_error(request, error);

  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(file.get(), &size));
  const GText type(g_content_type_guess(path.c_str(), data, size, nullptr));
  const GObjectHandle<GInputStream> stream(g_memory_input_stream_new_from_bytes(file.get()));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(size), type.get());
}

GObjectHandle<WebKitWebContext> create_context(const WindowConfig& config) {
  const Path cache_dir = config.profile_dir / "cache";
  const GObjectHandle<WebKitWebsiteDataManager> profile(
      webkit_website_data_manager_new("base-data-directory", config.profile_dir.c_str(),
                                      "base-cache-directory", cache_dir.c_str(), nullptr));
  GObjectHandle<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(profile.get()));

  const Bytes bundle(g_bytes_new_static(config.page_bundle.data(), config.page_bundle.size()));
  webkit_web_context_register_uri_scheme(
      context.get(), kScheme, serve_page_file, g_resource_new_from_data(bundle.get(), nullptr),
      [](void* resource) { g_resource_unref(static_cast<GResource*>(resource)); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return context;
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                       WindowConfig* config) {
  const GText text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
  if (text) (void)catch_panic([&] { config->on_message(text.get()); });
}

GObjectHandle<WebKitUserContentManager> create_scripts(WindowConfig& config) {
  GObjectHandle<WebKitUserContentManager> scripts(webkit_user_content_manager_new());
  for (const std::string& source : config.init_scripts) {
    const CHandle<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(scripts.get(), script.get());
  }
  g_signal_connect(scripts.get(), "script-message-received::host", G_CALLBACK(on_script_message),
                   &config);
  webkit_user_content_manager_register_script_message_handler(scripts.get(), "host");
  return scripts;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, WindowConfig* config) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string address =
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    (void)catch_panic([&] { config->on_external_link(address); });
  } else if (address.starts_with(kOrigin)) {
    return false;
  }
  webkit_policy_decision_ignore(decision);
  return true;
}

/// Without its page the window could not stop a running meeting.
void on_page_crashed(WebKitWebView* view, WebKitWebProcessTerminationReason, void*) {
  webkit_web_view_reload(view);
}

}  // namespace

PageView::PageView(WindowConfig& config)
    : context_(create_context(config)),
      scripts_(create_scripts(config)),
      view_(WEBKIT_WEB_VIEW(
          g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", scripts_.get(), nullptr)))),
      config_(config) {
  webkit_settings_set_enable_write_console_messages_to_stdout(
      webkit_web_view_get_settings(view_.get()), config.print_console);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), &config);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_page_crashed), &config);
}

PageView::~PageView() {
  g_signal_handlers_disconnect_by_data(scripts_.get(), &config_);
  g_signal_handlers_disconnect_by_data(view_.get(), &config_);
}

void PageView::load() const {
  webkit_web_view_load_uri(view_.get(), fmt::format("{}index.html", kOrigin).c_str());
}

void PageView::evaluate(const std::string& script) const {
  webkit_web_view_evaluate_javascript(view_.get(), script.data(), std::ssize(script), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace dorsk::platform
