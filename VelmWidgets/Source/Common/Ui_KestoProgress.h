#pragma once
// Form of the progress dialog: operation label, bar, stage label and a right-aligned Cancel.
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

class Ui_KestoProgress {
 public:
  QVBoxLayout* verticalLayout = nullptr;
  QLabel* labelOperation = nullptr;
  QProgressBar* progressBar = nullptr;
  QLabel* labelStage = nullptr;
  QWidget* widget = nullptr;
  QHBoxLayout* horizontalLayout = nullptr;
  QSpacerItem* horizontalSpacer = nullptr;
  QPushButton* buttonCancel = nullptr;

  void setupUi(QDialog* dialog) {
    if (dialog->objectName().isEmpty()) dialog->setObjectName("KestoProgress");
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(350, 130);
    dialog->setModal(true);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    verticalLayout->setContentsMargins(12, 12, 12, 12);
    labelOperation = new QLabel(dialog);
    labelOperation->setObjectName("labelOperation");
    labelOperation->setMinimumSize(QSize(320, 0));
    verticalLayout->addWidget(labelOperation);
    progressBar = new QProgressBar(dialog);
    progressBar->setObjectName("progressBar");
    progressBar->setValue(100);
    verticalLayout->addWidget(progressBar);
    labelStage = new QLabel(dialog);
    labelStage->setObjectName("labelStage");
    labelStage->setMinimumSize(QSize(320, 0));
    verticalLayout->addWidget(labelStage);
    widget = new QWidget(dialog);
    widget->setObjectName("widget");
    widget->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    buttonCancel = new QPushButton(widget);
    buttonCancel->setObjectName("buttonCancel");
    horizontalLayout->addWidget(buttonCancel);
    verticalLayout->addWidget(widget);
    retranslateUi(dialog);
  }

  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("KestoProgress", "Progress"));
    labelOperation->setText(QCoreApplication::translate("KestoProgress", "Loading..."));
    labelStage->setText(QString());
    buttonCancel->setText(QCoreApplication::translate("KestoProgress", "Cancel"));
  }
};
