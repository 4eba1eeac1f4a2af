#pragma once
// Why an HTTP request failed, beside its error code: the cause, the bound that passed (the
// one that fired) and libcurl's own text. A plain value, copied across threads.
#include <QString>

#include "VelmCore/VelmCoreExport.h"

struct VELM_EXPORT VelmHttpFailure {
  enum Cause : int {
    kNone = 0,
    kHostNotFound,      // the host name did not resolve
    kRefused,           // the connection was refused: nothing listens at the address
    kNoRoute,           // no route to the address (network or host unreachable)
    kReset,             // the connection was reset or broken while in use
    kClosed,            // the connection was closed without a reply
    kCutOff,            // the connection was closed before the whole reply had come
    kConnectTimeout,    // no connection within boundMs (the connection bound)
    kHandshakeTimeout,  // connected, but the TLS handshake did not finish within boundMs
    kUntrusted,         // the peer's certificate is not issued by an authority we trust
    kTrustUnreadable,   // the certificates to trust (CURL_CA_BUNDLE) could not be read
    kHandshakeFailed,   // the TLS handshake failed
    kFirstByteTimeout,  // no reply began within boundMs
    kTotalTimeout,      // the reply did not end within boundMs
    kTooLarge,          // the reply body passed its byte bound (setMaxReplyBytes)
    kCancelled,         // cancelled through the progress object
    kOther,             // another failure: code and detail say it
    kNameMismatch,      // the peer's certificate is trusted but names another host
    kExpired,           // the peer's certificate has expired
    kNotYetValid,       // the peer's certificate is not valid yet
    kMalformed,         // the reply broke HTTP (bad chunking, a bad header, no status line)
    kHeadersTooLarge    // the reply's header block passed libcurl's bound
  };

  Cause cause = kNone;
  int boundMs = 0;  // the bound that passed, for the time-outs
  int code = 0;     // libcurl's code, for kOther
  QString detail;   // libcurl's text, or empty: the log's alone, never shown to a user

  bool failed() const { return cause != kNone; }
  // The cause in English, for the log: "the TLS handshake did not finish within the 4 s
  // connection bound (libcurl: ...)".
  QString text() const;
  // Seconds of a bound in ms as the texts show them: 4, 0.5, 30.
  static QString seconds(int ms);
};
