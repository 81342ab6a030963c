#include <list>

#include "dorsk/base/channel.h"
#include "dorsk/base/text.h"
#include "dorsk/platform/directories.h"
#include "linux/page_view.h"

namespace dorsk::platform {
namespace {

class GtkPageWindow final : public Window {
 public:
  explicit GtkPageWindow(WindowConfig config) : config_(std::move(config)) {
    GtkWidget* widget = window_.get();
    gtk_window_set_title(window(), config_.title.c_str());
    gtk_window_set_default_size(window(), config_.width, config_.height);
    gtk_widget_set_size_request(widget, config_.min_width, config_.min_height);
    gtk_container_add(GTK_CONTAINER(widget), page_.widget());
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_close_button), this);
  }

  ~GtkPageWindow() override {
    while (g_idle_remove_by_data(this)) {
    }
  }

  void run() override {
    page_.load();
    gtk_widget_show_all(window_.get());
    gtk_widget_grab_focus(page_.widget());
    g_main_loop_run(loop_.get());
    // The exit may take a while yet, and the window would be frozen all that time.
    actions_.close();
    dialogs_.clear();
    gtk_widget_hide(window_.get());
    gdk_display_flush(gdk_display_get_default());
  }

  void close() override {
    post([this] { g_main_loop_quit(loop_.get()); });
  }

  void present() override {
    post([this] { gtk_window_present(window()); });
  }

  void set_title(std::string title) override {
    post([this, title = std::move(title)] { gtk_window_set_title(window(), title.c_str()); });
  }

  void evaluate(std::string script) override {
    post([this, script = std::move(script)] { page_.evaluate(script); });
  }

  void choose_file(FileDialog dialog, std::function<void(std::optional<Path>)> on_choice) override {
    post([=, this] { show_dialog(dialog, on_choice); });
  }

 private:
  struct OpenDialog {
    GObjectHandle<GtkFileChooserNative> chooser;
    std::function<void(std::optional<Path>)> on_choice;
  };

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  /// Runs `action` on the window's thread, after those posted before it.
  void post(std::function<void()> action) {
    if (actions_.send(std::move(action)))
      g_idle_add_full(G_PRIORITY_DEFAULT, run_action, this, nullptr);
  }

  static gboolean run_action(void* self) {
    if (const auto action = static_cast<GtkPageWindow*>(self)->actions_.try_receive()) {
      (void)catch_panic(*action);
    }
    return G_SOURCE_REMOVE;
  }

  static gboolean on_close_button(GtkWidget*, GdkEvent*, GtkPageWindow* self) {
    self->close();
    return true;
  }

  void show_dialog(const FileDialog& dialog, std::function<void(std::optional<Path>)> on_choice) {
    const bool saving = dialog.purpose == FileDialog::Purpose::Save;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        dialog.title.c_str(), window(),
        saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    dialogs_.push_back({GObjectHandle<GtkFileChooserNative>(chooser), std::move(on_choice)});
    if (saving) {
      gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), true);
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), dialog.suggested_name.c_str());
    }
    g_signal_connect(chooser, "response", G_CALLBACK(on_dialog_response), this);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), true);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  static void on_dialog_response(GtkFileChooserNative* chooser, int response, GtkPageWindow* self) {
    const CHandle<char, g_free> name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
    std::optional<Path> choice;
    if (response == GTK_RESPONSE_ACCEPT && name) choice = name.get();
    // The dialog is released only once it has finished sending this signal.
    self->post([self, chooser, choice] {
      self->dialogs_.remove_if([&](const OpenDialog& dialog) {
        if (dialog.chooser.get() == chooser) dialog.on_choice(choice);
        return dialog.chooser.get() == chooser;
      });
    });
  }

  WindowConfig config_;
  Channel<std::function<void()>> actions_;
  CHandle<GMainLoop, g_main_loop_unref> loop_{g_main_loop_new(nullptr, false)};
  PageView page_{config_};
  CHandle<GtkWidget, gtk_widget_destroy> window_{gtk_window_new(GTK_WINDOW_TOPLEVEL)};
  std::list<OpenDialog> dialogs_;
};

}  // namespace

Result<> open_display() {
  // The desktop matches a window to its desktop entry by this name.
  g_set_prgname(std::string(kBundleIdentifier).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
  // GTK has adopted the user's locale. The model loaders parse numbers and expect a decimal point.
  std::setlocale(LC_NUMERIC, "C");  // NOLINT(concurrency-mt-unsafe): no thread of ours parses yet.
  return {};
}

std::unique_ptr<Window> Window::open(WindowConfig config) {
  return std::make_unique<GtkPageWindow>(std::move(config));
}

}  // namespace dorsk::platform
