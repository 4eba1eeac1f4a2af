#pragma once
// Sees the window manager's request to close one window (X11: a WM_PROTOCOLS message naming
// WM_DELETE_WINDOW) before Qt does, which drops it while a modal dialog blocks that window,
// and hands it to a callback that says whether it was taken (then Qt does not see it). Only
// the xcb platform has such events; elsewhere the filter is never made.
//
// Threads: GUI thread only (the native event filters run there).
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class AMWindowCloseFilter : public QAbstractNativeEventFilter {
 public:
  // The atoms as the X server numbers them.
  AMWindowCloseFilter(QWidget* window, std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom,
                      std::function<bool()> onClose);

  // A filter for the window over the application's X connection (installed by the caller);
  // null where the platform is not xcb or the atoms cannot be had.
  static std::unique_ptr<AMWindowCloseFilter> forWindow(QWidget* window, std::function<bool()> onClose);

  // The X server's number for the atom name over the application's connection; 0 off the
  // xcb platform or when the server gives none.
  static std::uint32_t atom(const char* name);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> fWindow;
  std::uint32_t fProtocolsAtom;
  std::uint32_t fDeleteWindowAtom;
  std::function<bool()> fOnClose;
};
