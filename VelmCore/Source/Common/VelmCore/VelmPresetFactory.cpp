#include "VelmPresetFactory.h"

VelmPresetFactory::~VelmPresetFactory() = default;
