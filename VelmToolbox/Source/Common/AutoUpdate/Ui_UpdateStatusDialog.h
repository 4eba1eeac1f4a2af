/*
 * Builds the status message's widgets onto a given QDialog. On the left is an 80×80 icon. On the
 * right, a word-wrapped message of fixed 368 width sits above a row with the OK button pushed to
 * the right. setupUi parents everything to the dialog or its children, so the dialog owns them,
 * and it ends with retranslateUi for the texts.
 */
#pragma once
// Form of the short status message: the application icon, the message and an OK button.
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

class Ui_UpdateStatusDialog {
 public:
  QHBoxLayout* horizontalLayout = nullptr;
  QWidget* mLogoWidget = nullptr;
  QVBoxLayout* logoLayout = nullptr;
  QLabel* mLogoImage = nullptr;
  QWidget* mRightWidget = nullptr;
  QVBoxLayout* rightLayout = nullptr;
  QLabel* mMessasge = nullptr;
  QWidget* mButtonsWidget = nullptr;
  QHBoxLayout* buttonLayout = nullptr;
  QSpacerItem* buttonSpacer = nullptr;
  QPushButton* mOKButton = nullptr;

  void setupUi(QDialog* dialog) {
    if (dialog->objectName().isEmpty()) dialog->setObjectName("UpdateStatusDialog");
    dialog->resize(482, 116);
    horizontalLayout = new QHBoxLayout(dialog);
    horizontalLayout->setObjectName("horizontalLayout");
    // With SetFixedSize the dialog takes its layout's size hint and cannot be resized, so
    // resize(482, 116) does not hold.
    horizontalLayout->setSizeConstraint(QLayout::SetFixedSize);
    // Keeps the style's default margins and only sets the bottom one to 12.
    QMargins margins = horizontalLayout->contentsMargins();
    margins.setBottom(12);
    horizontalLayout->setContentsMargins(margins);

    mLogoWidget = new QWidget(dialog);
    mLogoWidget->setObjectName("mLogoWidget");
    logoLayout = new QVBoxLayout(mLogoWidget);
    logoLayout->setSpacing(0);
    // The icon column also keeps the default margins, except for a bottom margin of 12.
    QMargins logoMargins = logoLayout->contentsMargins();
    logoMargins.setBottom(12);
    logoLayout->setContentsMargins(logoMargins);
    mLogoImage = new QLabel(mLogoWidget);
    mLogoImage->setObjectName("mLogoImage");
    mLogoImage->setFixedSize(80, 80);
    logoLayout->addWidget(mLogoImage);
    horizontalLayout->addWidget(mLogoWidget);

    mRightWidget = new QWidget(dialog);
    mRightWidget->setObjectName("mRightWidget");
    rightLayout = new QVBoxLayout(mRightWidget);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    mMessasge = new QLabel(mRightWidget);
    mMessasge->setObjectName("mMessasge");
    // A fixed width with word wrap means a long message grows the dialog in height only.
    mMessasge->setFixedWidth(368);
    mMessasge->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mMessasge->setWordWrap(true);
    rightLayout->addWidget(mMessasge);
    // Stretch 100 on item 0 (the message) gives it any extra height, which keeps the OK row at the
    // bottom.
    rightLayout->setStretch(0, 100);
    mButtonsWidget = new QWidget(mRightWidget);
    mButtonsWidget->setObjectName("mButtonsWidget");
    buttonLayout = new QHBoxLayout(mButtonsWidget);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer pushes OK to the right edge.
    buttonSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    buttonLayout->addItem(buttonSpacer);
    mOKButton = new QPushButton(mButtonsWidget);
    mOKButton->setObjectName("mOKButton");
    buttonLayout->addWidget(mOKButton);
    rightLayout->addWidget(mButtonsWidget);
    horizontalLayout->addWidget(mRightWidget);

    retranslateUi(dialog);
  }

  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("UpdateStatusDialog", "Update Status"));
    // The message label starts with a placeholder text.
    mMessasge->setText(QCoreApplication::translate("UpdateStatusDialog", "<message>"));
    mOKButton->setText(QCoreApplication::translate("UpdateStatusDialog", "OK"));
  }
};
