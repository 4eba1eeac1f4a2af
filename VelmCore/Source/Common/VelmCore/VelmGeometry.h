#pragma once
// The core's geometry: value records and the rectangle and point families.
#include "VelmGeometryTypes.h"
#include "VelmPoint.h"
#include "VelmRect.h"
