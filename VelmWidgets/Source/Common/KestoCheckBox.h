#pragma once
// The framework's check box: the check-box base on the main font. GUI thread only.
#include "KestoCheckBoxBase.h"
#include "VelmCore/VelmCoreExport.h"

class KestoCheckBox : public KestoCheckBoxBase {
  Q_OBJECT

 public:
  explicit KestoCheckBox(QWidget* parent = nullptr);
};
