#pragma once
// The process's shared off-screen OpenGL context, meant for the main thread.
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmStopwatch.h"

class VelmCoreImageUtils {
 public:
  VelmCoreImageUtils() = delete;

  // Creates the shared context and its off-screen surface on first use and makes the
  // context current: 0, or 1002 (logged) when the context cannot be created. After a
  // failed creation later calls make the failed context current without a surface and
  // answer 0.
  static int aquireMainThreadGLContext();

  static int sThreeChannelImages;
  static int sEnableGLErrorChecking;
  static VelmStopwatch sGlobalSW;
};
