#pragma once
// Turns a finished VelmHttp exchange into a status, an error, a message and the parsed
// JSON reply.
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VelmHttp;

class VelmHttpOp {
 public:
  VelmHttpOp();
  virtual ~VelmHttpOp();

  // Fills the fields from the object's last exchange. A reply counts as a success when its
  // status is 200, or when it is JSON (by content type, or alwaysParseJson) and parses,
  // whatever its status; a transport failure never does. On failure `message` becomes
  // "Error: <error> - <previous message> HttpCode: <status> Url: <url>".
  bool processReply(VelmHttp& http);

  int httpCode = 0;
  int error = 0;
  QString message;
  QJsonDocument document;
  QJsonObject object;
  bool alwaysParseJson = false;
};
