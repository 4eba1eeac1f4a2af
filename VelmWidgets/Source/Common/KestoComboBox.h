#pragma once
// The framework's combo box: the styled base as it is.
#include "KestoComboBoxBase.h"
#include "VelmCore/VelmCoreExport.h"

class KestoComboBox : public KestoComboBoxBase {
  Q_OBJECT

 public:
  explicit KestoComboBox(QWidget* parent = nullptr);
};
