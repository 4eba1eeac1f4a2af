#include "CBaseNode.h"

CBaseNode::~CBaseNode() = default;
