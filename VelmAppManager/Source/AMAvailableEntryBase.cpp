/*
 * Stores the row's list item and one reference on its catalogue entry; the base update does
 * nothing.
 */
#include "AMAvailableEntryBase.h"

#include "AMProduct.h"

AMAvailableEntryBase::AMAvailableEntryBase(AMProduct* entry, AMListRow::Item* item, QWidget* parent)
    : QWidget(parent), fItem(item), fEntry(entry) {}

AMAvailableEntryBase::~AMAvailableEntryBase() = default;

void AMAvailableEntryBase::update() {}
