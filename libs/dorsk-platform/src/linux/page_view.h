#pragma once

#include <webkit2/webkit2.h>

#include "dorsk/base/scope.h"
#include "dorsk/platform/window.h"

namespace dorsk::platform {

template <class T>
using GObjectHandle = CHandle<T, g_object_unref>;

/// The web view, confined to the bundled page. For the window's thread only.
class PageView {
 public:
  /// `config` must outlive the view.
  explicit PageView(WindowConfig& config);
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  ~PageView();

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  void load() const;
  void evaluate(const std::string& script) const;

 private:
  GObjectHandle<WebKitWebContext> context_;
  GObjectHandle<WebKitUserContentManager> scripts_;
  GObjectHandle<WebKitWebView> view_;
  WindowConfig& config_;
};

}  // namespace dorsk::platform
