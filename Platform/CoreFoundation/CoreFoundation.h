#pragma once
// Umbrella header of our CoreFoundation layer.
#include "CFBase.h"
#include "CFString.h"
#include "CFNumber.h"
#include "CFData.h"
#include "CFArray.h"
#include "CFDictionary.h"
#include "CFSet.h"
#include "CFDate.h"
#include "CFURL.h"
#include "CFError.h"
#include "CFPropertyList.h"
