#pragma once
// Makes the path type known to Qt's meta-object system; the meta-type compares with the
// path's equality and ordering and streams with its data-stream operators.
#include <QObject>

#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"

class VelmQtPathQObjectSubclass : public QObject, public VelmQtPath {
  Q_OBJECT

 public:
  explicit VelmQtPathQObjectSubclass(QObject* parent = nullptr) : QObject(parent) {}
};
