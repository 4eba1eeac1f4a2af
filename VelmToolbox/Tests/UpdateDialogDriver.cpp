// The dialog driver's link recorder is a QObject with a slot; this source makes its header
// part of the test program, so that its meta-object is built.
#include "UpdateDialogDriver.h"
