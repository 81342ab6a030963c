/*
 * Reads and writes the clipboard as text over X11. A read opens a connection for itself, asks the
 * owner to put the text into a property of a new window, and collects it there, in one go or in
 * pieces. A write claims the selection and passes connection and text to a SelectionOwner, whose
 * thread answers the programs that paste. The object behind the last write must live on for the
 * text to stay available.
 */
#include "linux/x11/clipboard.h"

#include <algorithm>
#include <array>

#include "dorsk/base/channel.h"
#include "dorsk/base/scope.h"
#include "dorsk/base/thread.h"
#include "linux/x11/connection.h"

// X11 stores no clipboard. A program owns it, and hands the text to each window that asks.

namespace dorsk::platform::x11 {
namespace {

constexpr const char* kSelection = "CLIPBOARD";
constexpr const char* kText = "UTF8_STRING";
/// What one request to the server can carry, with room to spare.
constexpr std::size_t kLongestText = 15 << 20;

class SelectionReader {
 public:
  SelectionReader(Connection& x, std::stop_token stop) : x_(x), stop_(std::move(stop)) {}

  std::optional<std::string> read() {
    // Must come before the request: the pieces of a long text are announced by property events
    // alone.
    XSelectInput(x_.display(), window_, PropertyChangeMask);
    XConvertSelection(x_.display(), x_.atom(kSelection), x_.atom(kText), property_, window_,
                      CurrentTime);
    const auto answer = wait_for([](const XEvent& event) { return event.type == SelectionNotify; });
    // The property is None when nobody owns the clipboard or its owner cannot give this type.
    if (!answer || answer->xselection.property == None) return std::nullopt;
    Piece whole = take_piece();
    // INCR announces a text in pieces. Taking the property has deleted it, which asks the owner
    // for the first piece.
    if (whole.type == x_.atom("INCR")) return read_in_pieces();
    return std::move(whole.bytes);
  }

 private:
  struct Piece {
    Atom type = None;
    std::string bytes;
  };

  /// A long text comes piece by piece, and an empty piece ends it.
  std::optional<std::string> read_in_pieces() {
    // The deletions by take_piece raise PropertyNotify too, with another state, and must not count
    // as pieces.
    const auto arrived = [](const XEvent& event) {
      return event.type == PropertyNotify && event.xproperty.state == PropertyNewValue;
    };
    std::string text;
    // The size is checked before each wait. With pieces of 1 MiB, the text may go on after 15 of
    // them, but the 16th ends the loop without a result.
    while (text.size() <= kLongestText && wait_for(arrived)) {
      const Piece piece = take_piece();
      if (piece.bytes.empty()) return text;
      text += piece.bytes;
    }
    return std::nullopt;
  }

  // Drops the events that are not wanted. The two seconds start anew with each event, so they
  // bound a silence and not the whole transfer.
  std::optional<XEvent> wait_for(bool (*wanted)(const XEvent&)) {
    std::optional<XEvent> event;
    do {
      event = x_.next_event(stop_, 2s);
    } while (event && !wanted(*event));
    return event;
  }

  /// Deletes the property, which tells the owner that it has been read.
  Piece take_piece() {
    Piece piece;
    int bits = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // The length counts units of four bytes, so this covers up to 60 MiB. The server deletes the
    // property only if nothing is left over.
    XGetWindowProperty(x_.display(), window_, property_, 0, kLongestText, True, AnyPropertyType,
                       &piece.type, &bits, &count, &left, &data);
    const CHandle<unsigned char, XFree> owned(data);
    // Text has 8-bit items. An INCR property has 32-bit ones, so its type is reported and its
    // bytes stay empty.
    if (data && bits == 8) piece.bytes.assign(data, data + count);
    return piece;
  }

  Connection& x_;
  std::stop_token stop_;
  Window window_ = x_.create_window();
  Atom property_ = x_.atom("TALLOWICK_CLIPBOARD");
};

/// Hands out one text, on a thread of its own, until another owner takes the clipboard.
class SelectionOwner {
 public:
  SelectionOwner(std::unique_ptr<Connection> x, std::string text)
      : x_(std::move(x)),
        text_(std::move(text)),
        thread_("clipboard", [this](const std::stop_token& stop) { serve(stop); }) {}

  void wait_until_fetched(Duration limit, const std::stop_token& stop) {
    (void)fetched_.receive_for(limit, stop);
  }

 private:
  void serve(const std::stop_token& stop) {
    // Ends on a stop, a lost display or a new owner. The close afterwards frees a waiter that
    // would otherwise sit out its whole limit.
    while (const auto event = x_->next_event(stop)) {
      if (event->type == SelectionClear) break;
      if (event->type == SelectionRequest) answer(event->xselectionrequest);
    }
    fetched_.close();
  }

  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{.xselection = {.type = SelectionNotify,
                                .requestor = request.requestor,
                                .selection = request.selection,
                                .target = request.target,
                                .property = request.property ? request.property : request.target,
                                .time = request.time}};
    // The count is in items, not bytes. For 32-bit items Xlib reads an array of longs, which is
    // how Atom is stored.
    const auto deliver = [&](Atom type, int bits, const auto& items) {
      XChangeProperty(x_->display(), request.requestor, reply.xselection.property, type, bits,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                      static_cast<int>(items.size()));
    };
    if (request.target == targets_.front()) {
      deliver(x_->atom("ATOM"), 32, targets_);
    } else if (std::ranges::count(targets_, request.target) > 0) {
      deliver(request.target, 8, text_);
      // A question about the targets does not count as fetching; the first request for the text
      // does. Later requests are still answered.
      fetched_.close();
    } else {
      // None tells the requestor that it is refused. The reply goes out even so, or the requestor
      // would wait in vain.
      reply.xselection.property = None;
    }
    XSendEvent(x_->display(), request.requestor, False, NoEventMask, &reply);
  }

  std::unique_ptr<Connection> x_;
  std::string text_;
  // TARGETS must stay first, as answer compares with front().
  std::array<Atom, 3> targets_{x_->atom("TARGETS"), x_->atom(kText),
                               x_->atom("text/plain;charset=utf-8")};
  Channel<std::monostate> fetched_;  ///< Closed when there is nothing more to wait for.
  // Declared last, because the thread uses the members above as soon as it starts.
  Thread thread_;
};

class X11Clipboard final : public Clipboard {
 public:
  std::optional<std::string> read_text(const std::stop_token& stop) override {
    const auto x = Connection::open();
    if (!x) return std::nullopt;
    return SelectionReader(**x, stop).read();
  }

  Result<> write_text(std::string text) override {
    // The owner sends its text in a single request and never in pieces.
    if (text.size() > kLongestText) return fail("the text is too long");
    std::unique_ptr<Connection> x = TRY(Connection::open());
    XSetSelectionOwner(x->display(), x->atom(kSelection), x->create_window(), CurrentTime);
    // Must come before the connection goes to the owner's thread, since one thread at a time may
    // use it.
    if (!x->sync()) return fail("the display refused it");
    owner_ = std::make_unique<SelectionOwner>(std::move(x), std::move(text));
    return {};
  }

  void wait_until_fetched(Duration limit, const std::stop_token& stop) override {
    if (owner_) owner_->wait_until_fetched(limit, stop);
  }

 private:
  std::unique_ptr<SelectionOwner> owner_;
};

}  // namespace

Result<std::unique_ptr<Clipboard>> open_clipboard() {
  // This connection is dropped at once. It only makes a missing display fail here and not at the
  // first use.
  TRY(Connection::open());
  return std::make_unique<X11Clipboard>();
}

}  // namespace dorsk::platform::x11
