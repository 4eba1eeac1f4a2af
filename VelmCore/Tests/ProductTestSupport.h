#pragma once
// Test helpers of the product suites: texts and paths printable in assertions, and the
// test root's environment.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <string>

#include "LogCapture.h"
#include "VelmCore/VelmFileMgr.h"

namespace ProductTest {

// "(null)" for NULL.
inline std::string Text(CFStringRef s) { return s ? LogCapture::UTF8(s) : std::string("(null)"); }

// The file system path without trailing slashes; "(null)" for NULL, "(none)" when the
// URL has no path.
inline std::string PathOf(CFURLRef url) {
  if (url == nullptr) return "(null)";
  char* bytes = VelmFileMgrGetFileSystemRepresentationUTF8Copy(url);
  std::string path = bytes ? bytes : "(none)";
  std::free(bytes);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A variable the test root sets.
inline std::string Env(const char* name) { return std::getenv(name); }

}  // namespace ProductTest
