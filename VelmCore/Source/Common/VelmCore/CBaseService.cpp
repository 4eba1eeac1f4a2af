/*
 * Defines CBaseService's destructor, which does nothing beyond the default.
 */
#include "CBaseService.h"

CBaseService::~CBaseService() = default;
