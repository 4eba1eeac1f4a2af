/*
 * Caches OpenGL facts in static fields that validateOpenGL fills and the getters return.
 * validateOpenGL makes the shared main-thread context current and asks it for OpenGL 3.3 core
 * functions. It then reads the maximum texture size and four strings, and matches the system's
 * video card name against known problem hardware. The fields keep their initial values until it
 * runs. A failure part way through leaves the fields read so far set and the later ones unchanged.
 */
#include "VelmCoreImageHardwareInfo.h"

#include <CoreFoundation/CFRef.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

#include "VelmCoreImageUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmCore/VelmUtilsStrings.h"

QString VelmCoreImageHardwareInfo::sOpenGLVendor;
QString VelmCoreImageHardwareInfo::sOpenGLRenderer;
QString VelmCoreImageHardwareInfo::sOpenGLVersion;
QString VelmCoreImageHardwareInfo::sOpenGLVersionEx;
QString VelmCoreImageHardwareInfo::sOpenGLShadingLanguageVersion;
// 8192 is also the value stored when the texture-size query raises a GL error.
int VelmCoreImageHardwareInfo::sOpenGLMaxTextureSize = 8192;
bool VelmCoreImageHardwareInfo::sNvida2013MacProblem = false;
bool VelmCoreImageHardwareInfo::sIntelHD3000Problem = false;
bool VelmCoreImageHardwareInfo::sIntelHD6xxVideoCard = false;

QString VelmCoreImageHardwareInfo::openGLVendor() { return sOpenGLVendor; }
QString VelmCoreImageHardwareInfo::openGLRenderer() { return sOpenGLRenderer; }
QString VelmCoreImageHardwareInfo::openGLVersion() { return sOpenGLVersion; }
QString VelmCoreImageHardwareInfo::openGLVersionEx() { return sOpenGLVersionEx; }
QString VelmCoreImageHardwareInfo::openGLShadingLanguageVersion() { return sOpenGLShadingLanguageVersion; }
int VelmCoreImageHardwareInfo::openGLMaxTextureSize() { return sOpenGLMaxTextureSize; }
bool VelmCoreImageHardwareInfo::nvida2013MacProblem() { return sNvida2013MacProblem; }
bool VelmCoreImageHardwareInfo::intelHD3000Problem() { return sIntelHD3000Problem; }
bool VelmCoreImageHardwareInfo::intelHD6xxVideoCard() { return sIntelHD6xxVideoCard; }

int VelmCoreImageHardwareInfo::validateOpenGL() {
  VELM_TRY(VelmCoreImageUtils::aquireMainThreadGLContext());

  QOpenGLContext* context = QOpenGLContext::currentContext();
  // A null current context and a context that cannot supply 3.3 core functions both end in
  // kVelmErrCannotOperate.
  auto* gl = context != nullptr ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context) : nullptr;
  if (gl == nullptr || !gl->initializeOpenGLFunctions()) return VELM_TRAIL(kVelmErrCannotOperate);

  GLint maxTexture = 0;
  gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  sOpenGLMaxTextureSize = gl->glGetError() != GL_NO_ERROR ? 8192 : static_cast<int>(maxTexture);

  struct StringQuery {
    GLenum name;
    QString* target;
  };
  // Read in this order, each followed by its own error check, so an error on the renderer query
  // leaves the vendor set and the version strings unread. GL_VERSION goes to sOpenGLVersionEx.
  const StringQuery queries[] = {{GL_VENDOR, &sOpenGLVendor},
                                 {GL_RENDERER, &sOpenGLRenderer},
                                 {GL_VERSION, &sOpenGLVersionEx},
                                 {GL_SHADING_LANGUAGE_VERSION, &sOpenGLShadingLanguageVersion}};
  for (const StringQuery& query : queries) {
    *query.target = QString::fromUtf8(reinterpret_cast<const char*>(gl->glGetString(query.name)));
    // The GL error enum itself becomes the returned status.
    if (const GLenum error = gl->glGetError(); error != GL_NO_ERROR) return VELM_TRAIL(static_cast<int>(error));
  }

  const QString card = VelmQtSysInfo::videoCard();
  // With no known video card the problem flags stay as they were, and the call still succeeds.
  if (card.isEmpty()) return kVelmNoErr;
  CFRef<CFStringRef> cardText = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(card));
  // The Mac problems concern Mac systems from 10.13 on, the side this build takes.
  if (VelmUtilsCFStringContains(cardText, CFSTR("nvidia"), true) && VelmQtSysInfo::highSierraOrGreater())
    sNvida2013MacProblem = true;
  // This method only sets the flags and never clears them, so a later call cannot undo an earlier
  // true.
  if (VelmUtilsCFStringContains(cardText, CFSTR("Intel HD Graphics 3000"), true)) sIntelHD3000Problem = true;
  return kVelmNoErr;
}
