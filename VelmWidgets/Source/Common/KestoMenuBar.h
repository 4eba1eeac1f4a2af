#pragma once
// The application's menu bar: the platform's native one where there is one.
#include <QMenuBar>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoMenuBar : public QMenuBar {
  Q_OBJECT

 public:
  explicit KestoMenuBar(QWidget* parent = nullptr);
};
