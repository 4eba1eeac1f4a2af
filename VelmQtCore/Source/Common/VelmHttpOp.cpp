/*
 * Reads a finished VelmHttp exchange into the op's public fields and decides success: status 200,
 * or a JSON reply (by content type or alwaysParseJson) that parses or is empty; on failure it
 * builds a message that can be logged.
 */
#include "VelmHttpOp.h"

#include <QJsonParseError>

#include "VelmHttp.h"

VelmHttpOp::VelmHttpOp() = default;

VelmHttpOp::~VelmHttpOp() = default;

bool VelmHttpOp::processReply(VelmHttp& http) {
  const QByteArray body = http.readAllBytes();
  const QString contentType = http.replyContentType();
  error = http.error();
  httpCode = http.httpResultCode();

  bool ok = false;
  if (error != 0) {
    message = http.errorMsg();
  } else if (alwaysParseJson || contentType.contains(QLatin1String("json")) ||
             contentType.contains(QLatin1String("javascript"))) {
    // An empty JSON reply counts as parsed, so a 204 with a JSON content type and no body
    // succeeds.
    ok = true;
    if (!body.isEmpty()) {
      QJsonParseError parseError;
      document = QJsonDocument::fromJson(body, &parseError);
      // For a top-level array, document.object() is an empty QJsonObject, and only document holds
      // the array.
      if (!document.isNull()) object = document.object();
      ok = parseError.error == QJsonParseError::NoError;
    }
  }

  // JSON that parses wins over the status: a 404 with body {"e":1} and a JSON content type returns
  // true.
  const bool result = httpCode == 200 || ok;
  // The arg() with several arguments fills all four places in one pass, so a "%1" inside message
  // or the URL is not replaced again.
  if (!result) {
    // The password of a URL never goes into a message that may be logged.
    message = QStringLiteral("Error: %1 - %2 HttpCode: %3 Url: %4")
                  .arg(QString::number(error), message, QString::number(httpCode),
                       http.url().toString(QUrl::RemovePassword));
  }
  return result;
}
