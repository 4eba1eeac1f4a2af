/*
 * Stores the folder and filter each platform iterator reads; makeIterator always builds the Linux
 * implementation, a raw pointer the caller deletes.
 */
#include "VelmQtDirIterator.h"

#include "VelmQtDirIteratorLinuxImpl.h"

VelmQtDirIterator::VelmQtDirIterator(const VelmQtPath& folder, const VelmQtPathFilter& filter)
    : fFolder(folder), fFilter(filter) {}

VelmQtDirIterator::~VelmQtDirIterator() = default;

VelmQtDirIterator* VelmQtDirIterator::makeIterator(const VelmQtPath& folder, const VelmQtPathFilter& filter) {
  return new VelmQtDirIteratorLinuxImpl(folder, filter);
}
