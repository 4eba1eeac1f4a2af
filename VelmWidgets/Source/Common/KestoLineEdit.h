#pragma once
// The styled line edit the applications build their input fields from: the base in the
// system's main font.
#include "KestoLineEditBase.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoLineEdit : public KestoLineEditBase {
  Q_OBJECT

 public:
  explicit KestoLineEdit(QWidget* parent = nullptr);
};
