#pragma once
// Keeps secrets out of log text. Lines keep their shape; only the secret itself becomes
// "<redacted>". Secrets are: the values of authorization, cookie, token, session,
// password, secret and API-key header lines, and of such members of JSON texts and
// form (key=value&...) texts.
#include <QString>

#include "VelmCore/VelmCoreExport.h"

// "<redacted>"
VELM_EXPORT extern const QString kVelmHttpRedacted;

// Whether a header, JSON member or form field of this name carries a secret.
VELM_EXPORT bool VelmHttpIsSecretName(const QString& name);

// A block of header lines (a request or reply head; "\r\n" or "\n" line ends kept):
// secret header values are replaced, and secret query fields of a request line too.
// "Authorization: Basic <redacted>" keeps the scheme word.
VELM_EXPORT QString VelmHttpRedactHeaderLines(const QString& lines);

// Body text: values of secret JSON members and form fields are replaced.
VELM_EXPORT QString VelmHttpRedactBody(const QString& text);
