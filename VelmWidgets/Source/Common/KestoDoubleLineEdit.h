#pragma once
// The numeric line edit in the system's main font.
#include "KestoDoubleLineEditBase.h"
#include "VelmCore/VelmCoreExport.h"

class KestoDoubleLineEdit : public KestoDoubleLineEditBase {
  Q_OBJECT

 public:
  explicit KestoDoubleLineEdit(QWidget* parent = nullptr);
};
