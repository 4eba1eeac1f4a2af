// The native window operations over Qt's windows: a child window is a transient child of
// its parent, and a level above 0 keeps the window above the others.
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "VelmWidgetUtils.h"

namespace {

const char kLevelProperty[] = "velmWindowLevel";

// The top-level window that holds the native id.
QWindow* WindowOf(WId id) {
  if (id == 0) return nullptr;
  if (QWidget* widget = QWidget::find(id)) {
    if (QWindow* window = widget->window()->windowHandle()) return window;
  }
  for (QWindow* window : QGuiApplication::allWindows()) {
    if (window->handle() != nullptr && window->winId() == id) {
      while (window->parent() != nullptr) window = window->parent();
      return window;
    }
  }
  return nullptr;
}

}  // namespace

void VelmWidgetUtils::objcAddChildWindowToWindow(WId parent, WId child) {
  QWindow* parentWindow = WindowOf(parent);
  QWindow* childWindow = WindowOf(child);
  if (parentWindow == nullptr || childWindow == nullptr || parentWindow == childWindow) return;
  childWindow->setTransientParent(parentWindow);
  if (childWindow->isVisible()) childWindow->raise();
}

void VelmWidgetUtils::objcRemoveChildWindow(WId parent, WId child) {
  QWindow* parentWindow = WindowOf(parent);
  QWindow* childWindow = WindowOf(child);
  if (parentWindow == nullptr || childWindow == nullptr) return;
  if (childWindow->transientParent() == parentWindow) childWindow->setTransientParent(nullptr);
}

int VelmWidgetUtils::objcLevel(WId id) {
  const QWindow* window = WindowOf(id);
  if (window == nullptr) return 0;
  const QVariant level = window->property(kLevelProperty);
  if (level.isValid()) return level.toInt();
  // Floating level for a window kept on top by other means.
  return window->flags().testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0;
}

void VelmWidgetUtils::objcSetLevel(WId id, int level) {
  QWindow* window = WindowOf(id);
  if (window == nullptr) return;
  window->setProperty(kLevelProperty, level);
  if (window->flags().testFlag(Qt::WindowStaysOnTopHint) != (level > 0))
    window->setFlag(Qt::WindowStaysOnTopHint, level > 0);
}

void VelmWidgetUtils::objcSetTitleBarColor(WId, const QColor&) {}

void VelmWidgetUtils::objcSetCollectionBehaviorFullScreenPrimary(WId) {}
