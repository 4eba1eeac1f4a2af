// The version record is all inline; this file anchors it in the library.
#include "BaseProductVersion.h"
