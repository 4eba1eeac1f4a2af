#pragma once
// A menu that the style recognises by its class; no behaviour of its own.
#include <QMenu>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoMenu : public QMenu {
  Q_OBJECT

 public:
  explicit KestoMenu(QWidget* parent = nullptr);
  explicit KestoMenu(const QString& title, QWidget* parent = nullptr);
};
