/*
 * Holds process-wide image settings and one off-screen OpenGL context in Qt's global share group.
 * aquireMainThreadGLContext creates that context lazily and makes it current on every call.
 */
#include "VelmCoreImageUtils.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "VelmCore/VelmErrorStatus.h"

int VelmCoreImageUtils::sThreeChannelImages = 1;
int VelmCoreImageUtils::sEnableGLErrorChecking = 0;
VelmStopwatch VelmCoreImageUtils::sGlobalSW;

int VelmCoreImageUtils::aquireMainThreadGLContext() {
  // Created on first use and never destroyed.
  static QOpenGLContext* context = nullptr;
  static QOffscreenSurface* surface = nullptr;
  if (context == nullptr) {
    context = new QOpenGLContext();
    // The share context has to be set before create() for objects made in this context to be
    // visible to others in the group.
    context->setShareContext(QOpenGLContext::globalShareContext());
    if (!context->create()) return VELM_TRAIL(kVelmErrOutOfMemory);
    surface = new QOffscreenSurface();
    // The surface takes the format the context actually got, so makeCurrent pairs two compatible
    // objects.
    surface->setFormat(context->format());
    surface->create();
  }
  context->makeCurrent(surface);
  return kVelmNoErr;
}
