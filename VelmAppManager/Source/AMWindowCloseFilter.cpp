/*
 * Turns the window manager's request to close one window into a callback. forWindow looks up the
 * WM_PROTOCOLS and WM_DELETE_WINDOW atoms over Qt's X connection and builds a filter that holds
 * them. nativeEventFilter then checks each xcb client message against the window's current native
 * id and those atoms, and returns the callback's answer. Without an X connection no atom is found,
 * so no filter is made.
 */
#include "AMWindowCloseFilter.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// Null when there is no QGuiApplication yet or the platform gives no X11 interface.
xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::uint32_t AMWindowCloseFilter::atom(const char* name) {
  xcb_connection_t* connection = Connection();
  if (!connection) return 0;
  // only_if_exists is 1, so no atom is created; a name the server does not know comes back as 0.
  // The reply is awaited, which costs one round trip to the server.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return 0;
  const std::uint32_t found = reply->atom;
  std::free(reply);  // the reply is the library's malloc
  return found;
}

AMWindowCloseFilter::AMWindowCloseFilter(QWidget* window, std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom,
                                         std::function<bool()> onClose)
    : fWindow(window), fProtocolsAtom(protocolsAtom), fDeleteWindowAtom(deleteWindowAtom), fOnClose(std::move(onClose)) {}

std::unique_ptr<AMWindowCloseFilter> AMWindowCloseFilter::forWindow(QWidget* window, std::function<bool()> onClose) {
  const std::uint32_t protocols = atom("WM_PROTOCOLS");
  const std::uint32_t deleteWindow = atom("WM_DELETE_WINDOW");
  // Refusing a 0 atom means the filter never matches a message against a missing atom.
  if (protocols == 0 || deleteWindow == 0) return nullptr;
  return std::make_unique<AMWindowCloseFilter>(window, protocols, deleteWindow, std::move(onClose));
}

bool AMWindowCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  // fWindow is a QPointer, so it reads null once the widget is destroyed; from then on every event
  // passes through.
  if (eventType != "xcb_generic_event_t" || !message || !fWindow || !fOnClose) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // Masking with 0x7f clears the bit that marks an event sent by another client, which close
  // requests carry: a response_type of 0x80|33 becomes 33, XCB_CLIENT_MESSAGE.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  // The window's own native window, as it is now (none made yet: not ours).
  const WId window = fWindow->internalWinId();
  // data32 is only meaningful for format 32, and its first word names the protocol being
  // requested.
  if (window == 0 || client->window != window || client->type != fProtocolsAtom || client->format != 32 ||
      client->data.data32[0] != fDeleteWindowAtom)
    return false;
  // True swallows the event, so Qt never sees it; false lets Qt handle the close as usual.
  return fOnClose();
}
