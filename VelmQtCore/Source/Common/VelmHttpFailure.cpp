/*
 * Turns a recorded HTTP failure into one English phrase for messages. The cause picks the wording:
 * time-outs quote their bound in seconds, and the generic case quotes libcurl's code. Any libcurl
 * detail text is appended after passing through logText. kNone gives an empty string.
 */
#include "VelmHttpFailure.h"

#include "VelmQtStringUtils.h"

// Converts milliseconds to seconds with up to six significant digits and no trailing zeros: 1500
// gives "1.5", 30000 gives "30", and 250 gives "0.25".
QString VelmHttpFailure::seconds(int ms) { return QString::number(ms / 1000.0, 'g', 6); }

QString VelmHttpFailure::text() const {
  QString words;
  switch (cause) {
    // Returns before the detail step, so kNone yields an empty string even when detail text was
    // recorded.
    case kNone: return QString();
    case kHostNotFound: words = QStringLiteral("the host name could not be resolved"); break;
    case kRefused: words = QStringLiteral("the service refused the connection (nothing listens at its address)"); break;
    case kNoRoute: words = QStringLiteral("there is no route to the service"); break;
    case kReset: words = QStringLiteral("the connection was reset"); break;
    case kClosed: words = QStringLiteral("the service closed the connection without a reply"); break;
    case kCutOff: words = QStringLiteral("the service closed the connection before the whole reply had come"); break;
    case kConnectTimeout:
      // boundMs is read only by the four time-out causes, and code only by kOther.
      words = QStringLiteral("no connection within the %1 s connection bound").arg(seconds(boundMs));
      break;
    case kHandshakeTimeout:
      words = QStringLiteral("the TLS handshake did not finish within the %1 s connection bound").arg(seconds(boundMs));
      break;
    case kUntrusted:
      words = QStringLiteral(
          "the service's certificate is not trusted; name the certificate authority to trust with "
          "CURL_CA_BUNDLE=<file> (see the README)");
      break;
    case kTrustUnreadable:
      words = QStringLiteral("the certificates to trust (CURL_CA_BUNDLE) could not be read");
      break;
    case kHandshakeFailed: words = QStringLiteral("the TLS handshake failed"); break;
    case kFirstByteTimeout: words = QStringLiteral("no reply began within %1 s").arg(seconds(boundMs)); break;
    case kTotalTimeout: words = QStringLiteral("the reply did not end within %1 s").arg(seconds(boundMs)); break;
    case kTooLarge: words = QStringLiteral("the reply passed its size bound"); break;
    case kCancelled: words = QStringLiteral("cancelled"); break;
    case kOther: words = QStringLiteral("the transfer failed (libcurl code %1)").arg(code); break;
    case kNameMismatch: words = QStringLiteral("the service's certificate is trusted but names another host"); break;
    case kExpired: words = QStringLiteral("the service's certificate has expired"); break;
    case kNotYetValid: words = QStringLiteral("the service's certificate is not yet valid"); break;
    case kMalformed: words = QStringLiteral("the service's reply was malformed"); break;
    case kHeadersTooLarge: words = QStringLiteral("the service's reply headers passed libcurl's bound"); break;
  }
  // libcurl's text may quote the peer (a certificate's name, a header).
  if (!detail.isEmpty())
    words += QStringLiteral(" (libcurl: %1)").arg(QString::fromUtf8(VelmQtStringUtils::logText(detail)));
  // For every listed cause other than kNone, the phrase is non-empty, with the detail, if any, in
  // parentheses at the end.
  return words;
}
