#pragma once
// The argument check of the image engine's flat interfaces: VELM_MISSING(p) is true for a
// null pointer, which it logs with 1005 at the caller's file and line.
#include "VelmErrorStatus.h"

#define VELM_MISSING(p) ((p) == nullptr && (VELM_TRAIL(kVelmErrBadParameter), true))
