#pragma once
// Form of the spinner: a 60 x 60 window holding one centred 48 x 48 movie label.
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

class Ui_KestoProgressSpinner {
 public:
  QVBoxLayout* verticalLayout = nullptr;
  QWidget* widget = nullptr;
  QGridLayout* gridLayout = nullptr;
  QLabel* movieWidget = nullptr;

  void setupUi(QDialog* dialog) {
    if (dialog->objectName().isEmpty()) dialog->setObjectName("KestoProgressSpinner");
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(60, 60);
    dialog->setMinimumSize(QSize(60, 60));
    dialog->setMaximumSize(QSize(60, 60));
    dialog->setContextMenuPolicy(Qt::NoContextMenu);
    dialog->setWindowOpacity(1.0);
    dialog->setLayoutDirection(Qt::LeftToRight);
    dialog->setSizeGripEnabled(false);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setSpacing(0);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    widget = new QWidget(dialog);
    widget->setObjectName("widget");
    gridLayout = new QGridLayout(widget);
    gridLayout->setSpacing(0);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setContentsMargins(0, 0, 0, 0);
    movieWidget = new QLabel(widget);
    movieWidget->setObjectName("movieWidget");
    movieWidget->setMaximumSize(QSize(48, 48));
    movieWidget->setScaledContents(true);
    movieWidget->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(movieWidget, 0, 0, 1, 1);
    verticalLayout->addWidget(widget);
    retranslateUi(dialog);
  }

  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QString());
    movieWidget->setText(QString());
  }
};
