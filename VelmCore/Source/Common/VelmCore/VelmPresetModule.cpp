#include "VelmPresetModule.h"

VelmPresetModule::~VelmPresetModule() = default;

void VelmPresetModule::initializePresetData() {}
