/*
 * Defines the abstract blitter's virtual destructor out of line.
 */
#include "CBlitter.h"

CBlitter::~CBlitter() = default;
