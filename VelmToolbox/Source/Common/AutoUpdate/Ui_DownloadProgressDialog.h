/*
 * Builds the progress dialog's widgets onto a given QDialog. setupUi creates and lays them out,
 * then calls retranslateUi for the visible texts; retranslateUi can also be called again on its
 * own after a language change. Each widget is parented to the dialog or to one of its children, so
 * the dialog destroys them with itself, and this class only keeps pointers to them.
 */
#pragma once
// Form of the download progress: the application icon, the message, the bar and Cancel.
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

class Ui_DownloadProgressDialog {
 public:
  QHBoxLayout* horizontalLayout = nullptr;
  QLabel* mLogoImage = nullptr;
  QWidget* mRightWidget = nullptr;
  QVBoxLayout* rightLayout = nullptr;
  QLabel* mProgressMessage = nullptr;
  QProgressBar* mProgressBar = nullptr;
  QWidget* mButtonsWidget = nullptr;
  QHBoxLayout* buttonLayout = nullptr;
  QSpacerItem* buttonSpacer = nullptr;
  QPushButton* mCancelButton = nullptr;

  void setupUi(QDialog* dialog) {
    // A name the caller set before setupUi is kept.
    if (dialog->objectName().isEmpty()) dialog->setObjectName("DownloadProgressDialog");
    dialog->resize(480, 116);
    horizontalLayout = new QHBoxLayout(dialog);
    horizontalLayout->setObjectName("horizontalLayout");
    // SetFixedSize makes the layout's size hint the dialog's fixed size, so it overrides resize().
    // Height is 104 (the right column) + 4 + 8 margins = 116. Width is 12 + 80 + 368 + 12 = 472,
    // plus the spacing between the icon and the right column.
    horizontalLayout->setSizeConstraint(QLayout::SetFixedSize);
    horizontalLayout->setContentsMargins(12, 4, 12, 8);

    mLogoImage = new QLabel(dialog);
    mLogoImage->setObjectName("mLogoImage");
    mLogoImage->setFixedSize(80, 80);
    horizontalLayout->addWidget(mLogoImage);

    mRightWidget = new QWidget(dialog);
    mRightWidget->setObjectName("mRightWidget");
    // The right column is 104 high: the message, the bar and the button row share this height.
    mRightWidget->setFixedSize(368, 104);
    rightLayout = new QVBoxLayout(mRightWidget);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    mProgressMessage = new QLabel(mRightWidget);
    mProgressMessage->setObjectName("mProgressMessage");
    mProgressMessage->setWordWrap(true);
    rightLayout->addWidget(mProgressMessage);
    mProgressBar = new QProgressBar(mRightWidget);
    mProgressBar->setObjectName("mProgressBar");
    rightLayout->addWidget(mProgressBar);
    mButtonsWidget = new QWidget(mRightWidget);
    mButtonsWidget->setObjectName("mButtonsWidget");
    buttonLayout = new QHBoxLayout(mButtonsWidget);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    buttonLayout->addItem(buttonSpacer);
    mCancelButton = new QPushButton(mButtonsWidget);
    mCancelButton->setObjectName("mCancelButton");
    // Not auto-default, so pressing Enter does not trigger Cancel when the button has focus.
    mCancelButton->setAutoDefault(false);
    buttonLayout->addWidget(mCancelButton);
    rightLayout->addWidget(mButtonsWidget);
    horizontalLayout->addWidget(mRightWidget);

    retranslateUi(dialog);
  }

  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("DownloadProgressDialog", "Downloading Software"));
    // The message label starts with a placeholder text.
    mProgressMessage->setText(QCoreApplication::translate("DownloadProgressDialog", "<message>"));
    mCancelButton->setText(QCoreApplication::translate("DownloadProgressDialog", "Cancel"));
  }
};
