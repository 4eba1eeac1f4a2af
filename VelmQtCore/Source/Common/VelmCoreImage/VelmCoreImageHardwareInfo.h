#pragma once
// OpenGL facts of the machine, filled by validateOpenGL through the shared off-screen
// context. Until then the getters answer the initial values.
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmCoreImageHardwareInfo {
 public:
  VelmCoreImageHardwareInfo() = delete;

  static QString openGLVendor();
  static QString openGLRenderer();
  static QString openGLVersion();
  static QString openGLVersionEx();
  static QString openGLShadingLanguageVersion();
  static int openGLMaxTextureSize();
  static bool nvida2013MacProblem();
  static bool intelHD3000Problem();
  static bool intelHD6xxVideoCard();

  // Makes the shared context current and reads the limits and strings: 0, 1003 without
  // OpenGL 3.3 core functions, or the failing status or GL error.
  static int validateOpenGL();

  static QString sOpenGLVendor;
  static QString sOpenGLRenderer;
  static QString sOpenGLVersion;
  static QString sOpenGLVersionEx;
  static QString sOpenGLShadingLanguageVersion;
  static int sOpenGLMaxTextureSize;
  static bool sNvida2013MacProblem;
  static bool sIntelHD3000Problem;
  static bool sIntelHD6xxVideoCard;
};
