/*
 * Holds the header map and body text of one multipart part; each setter replaces what was there.
 */
#include "VelmHttpPart.h"

VelmHttpPart::VelmHttpPart() = default;

VelmHttpPart::~VelmHttpPart() = default;

void VelmHttpPart::setHeader(const QString& name, const QString& value) { fHeaders.insert(name, value); }

void VelmHttpPart::setBody(const QString& body) { fBody = body; }
