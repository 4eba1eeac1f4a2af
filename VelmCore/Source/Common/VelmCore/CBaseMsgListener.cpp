#include "CBaseMsgListener.h"

CBaseMsgListener::~CBaseMsgListener() = default;
