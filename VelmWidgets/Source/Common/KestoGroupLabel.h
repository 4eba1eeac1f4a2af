#pragma once
// A label in the large font. The font helpers leave its font alone.
#include "KestoLabel.h"

class KestoGroupLabel : public KestoLabel {
  Q_OBJECT

 public:
  explicit KestoGroupLabel(QWidget* parent = nullptr);
};
