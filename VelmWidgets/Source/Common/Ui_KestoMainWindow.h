#pragma once
// Form of the main window base: a 561 x 430 window with an empty central widget.
#include <QCoreApplication>
#include <QMainWindow>
#include <QWidget>

class Ui_KestoMainWindow {
 public:
  QWidget* centralwidget = nullptr;

  void setupUi(QMainWindow* window) {
    if (window->objectName().isEmpty()) window->setObjectName("KestoMainWindow");
    window->resize(561, 430);
    centralwidget = new QWidget(window);
    centralwidget->setObjectName("centralwidget");
    window->setCentralWidget(centralwidget);
    retranslateUi(window);
  }

  void retranslateUi(QMainWindow* window) {
    window->setWindowTitle(QCoreApplication::translate("KestoMainWindow", "MainWindow"));
  }
};
