#include "linux/pulse/connection.h"

namespace dorsk::platform::pulse {

Result<Connection> Connection::open(std::stop_token stop) {
  Connection connection;
  connection.loop_.reset(pa_mainloop_new());
  if (connection.loop_) {
    connection.context_.reset(
        pa_context_new(pa_mainloop_get_api(connection.loop_.get()), "Tallowick"));
  }
  pa_context* context = connection.context();
  if (!context) return fail("cannot create a client of the sound server");

  // A refusal shows in the context's state. Starting a sound server is the desktop's business.
  pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  const auto ready = connection.run_until(
      [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; }, std::move(stop));
  if (!ready) return fail("cannot reach the sound server: {}", ready.error());
  return connection;
}

void Connection::close(pa_context* context) {
  pa_context_disconnect(context);
  pa_context_unref(context);
}

std::string Connection::last_error() const { return pa_strerror(pa_context_errno(context())); }

Result<> Connection::run_until(const std::function<bool()>& done, std::stop_token stop) {
  const std::stop_callback wake(stop, [&] { pa_mainloop_wakeup(loop_.get()); });
  for (;;) {
    // Preparing discards earlier wake-ups, so the stop is looked at after it.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context()))) return fail(last_error());
    if (done()) return {};
    if (pa_mainloop_prepare(loop_.get(), -1) < 0) return fail("the event loop failed");
    if (stop.stop_requested()) return fail("stopped while waiting for an answer");
    if (pa_mainloop_poll(loop_.get()) < 0 || pa_mainloop_dispatch(loop_.get()) < 0) {
      return fail("the event loop failed");
    }
  }
}

Result<> Connection::await(pa_operation* request, std::stop_token stop) {
  const CHandle<pa_operation, pa_operation_unref> owned(request);
  if (!owned) return fail(last_error());
  return run_until([&] { return pa_operation_get_state(request) != PA_OPERATION_RUNNING; },
                   std::move(stop));
}

}  // namespace dorsk::platform::pulse
