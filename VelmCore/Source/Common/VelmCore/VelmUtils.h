#pragma once
// The VelmUtils family of helpers.
#include "VelmUtilsNumbers.h"
#include "VelmUtilsStrings.h"
#include "VelmUtilsSystem.h"
#include "VelmUtilsValues.h"
