#pragma once
// The framework's combo box: the styled base as it is.
#include "KestoComboBoxBase.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoComboBox : public KestoComboBoxBase {
  Q_OBJECT

 public:
  explicit KestoComboBox(QWidget* parent = nullptr);
};
