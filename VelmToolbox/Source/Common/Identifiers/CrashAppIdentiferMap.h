#pragma once
// The process-wide table of the crash-report and analytics service's application secrets
// by product key and platform, built in code on first use and read-only afterwards.
// Values are constant CFStrings (GUID texts, borrowed by readers).
//
// Two sets exist: the normal one, and an alternative one for builds of the branch
// kAlternativeBranch or for debug builds without a branch name.
#include <QHash>

#include "CrashAppIdentiferKey.h"

class CrashAppIdentiferMap : public QHash<CrashAppIdentiferKey, CFStringRef> {
 public:
  static const char kAlternativeBranch[];  // "beta"

  // Built from the running process's branch name and build kind.
  static CrashAppIdentiferMap& instance();

  // Built for the given branch name (null counts as empty) and build kind.
  CrashAppIdentiferMap(CFStringRef branchName, bool debugBuild);
  virtual ~CrashAppIdentiferMap();

  // Whether that branch name and build kind select the alternative set.
  static bool usesAlternativeSet(CFStringRef branchName, bool debugBuild);

  // Kept for callers; does nothing.
  void testMap() const;
};
