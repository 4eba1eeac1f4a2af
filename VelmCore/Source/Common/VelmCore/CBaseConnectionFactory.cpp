#include "CBaseConnectionFactory.h"

CBaseConnectionFactory::~CBaseConnectionFactory() = default;
