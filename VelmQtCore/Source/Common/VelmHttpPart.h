#pragma once
// One part of a multipart request: header lines (sent in name order) and a text body
// (sent as UTF-8). Handed to VelmHttp::addPart, which keeps its own reference.
#include <QMap>
#include <QString>

#include "VelmCore/CBaseCore.h"

class VelmHttpPart : public CBaseCore {
 public:
  VelmHttpPart();
  ~VelmHttpPart() override;

  // Inserts the pair, replacing the value of an equal name.
  void setHeader(const QString& name, const QString& value);
  void setBody(const QString& body);

  const QMap<QString, QString>& headers() const { return fHeaders; }
  const QString& body() const { return fBody; }

 private:
  QMap<QString, QString> fHeaders;
  QString fBody;
};
