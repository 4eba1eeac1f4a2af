/*
 * Builds the upgrade offer's widgets onto a given modal QDialog, laid out like the update offer
 * but without the title and description. On the left is the icon column. On the right, a framed
 * read-only text view takes the column's height above the row with Skip and Learn More. Widgets
 * are parented to the dialog or its children, so the dialog owns them, and setupUi ends with
 * retranslateUi.
 */
#pragma once
// Form of the upgrade offer: the application icon on the left; release notes and the
// Skip / Learn More buttons on the right.
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

class Ui_UpgradeDialog {
 public:
  QHBoxLayout* horizontalLayout = nullptr;
  QWidget* mLeftWidget = nullptr;
  QVBoxLayout* leftLayout = nullptr;
  QLabel* mLogoImage = nullptr;
  QSpacerItem* leftSpacer = nullptr;
  QWidget* mRightWidget = nullptr;
  QVBoxLayout* verticalLayout = nullptr;
  QFrame* mTextFrame = nullptr;
  QVBoxLayout* textFrameLayout = nullptr;
  QTextEdit* mTextEdit = nullptr;
  QWidget* mButtonsWidget = nullptr;
  QHBoxLayout* buttonLayout = nullptr;
  QPushButton* mSkipButton = nullptr;
  QSpacerItem* buttonSpacer = nullptr;
  QPushButton* mLearnMoreButton = nullptr;

  void setupUi(QDialog* dialog) {
    if (dialog->objectName().isEmpty()) dialog->setObjectName("UpgradeDialog");
    dialog->resize(640, 480);
    dialog->setModal(true);
    horizontalLayout = new QHBoxLayout(dialog);
    horizontalLayout->setObjectName("horizontalLayout");
    // With SetFixedSize the dialog takes its layout's size hint and cannot be resized, so
    // resize(640, 480) does not hold.
    horizontalLayout->setSizeConstraint(QLayout::SetFixedSize);
    // Left and right margins stay at the style's defaults and only top (12) and bottom (8) are
    // set. The width therefore depends on the style, while the height is 460 + 12 + 8 = 480.
    const QMargins margins = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(margins.left(), 12, margins.right(), 8);

    mLeftWidget = new QWidget(dialog);
    mLeftWidget->setObjectName("mLeftWidget");
    mLeftWidget->setFixedSize(128, 460);
    leftLayout = new QVBoxLayout(mLeftWidget);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    mLogoImage = new QLabel(mLeftWidget);
    mLogoImage->setObjectName("mLogoImage");
    mLogoImage->setFixedSize(128, 128);
    leftLayout->addWidget(mLogoImage);
    // The spacer keeps the 128×128 icon at the top of the 460-high column.
    leftSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    leftLayout->addItem(leftSpacer);
    horizontalLayout->addWidget(mLeftWidget);

    mRightWidget = new QWidget(dialog);
    mRightWidget->setObjectName("mRightWidget");
    mRightWidget->setFixedSize(478, 460);
    verticalLayout = new QVBoxLayout(mRightWidget);
    verticalLayout->setObjectName("verticalLayout");
    // 8 pixels between the text frame and the button row.
    verticalLayout->setSpacing(8);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mTextFrame = new QFrame(mRightWidget);
    mTextFrame->setObjectName("mTextFrame");
    mTextFrame->setFrameShape(QFrame::StyledPanel);
    mTextFrame->setFrameShadow(QFrame::Raised);
    textFrameLayout = new QVBoxLayout(mTextFrame);
    textFrameLayout->setContentsMargins(0, 0, 0, 0);
    mTextEdit = new QTextEdit(mTextFrame);
    mTextEdit->setObjectName("mTextEdit");
    // Read-only: the view shows the text but the user cannot edit it.
    mTextEdit->setReadOnly(true);
    textFrameLayout->addWidget(mTextEdit);
    verticalLayout->addWidget(mTextFrame);

    mButtonsWidget = new QWidget(mRightWidget);
    mButtonsWidget->setObjectName("mButtonsWidget");
    buttonLayout = new QHBoxLayout(mButtonsWidget);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    mSkipButton = new QPushButton(mButtonsWidget);
    mSkipButton->setObjectName("mSkipButton");
    buttonLayout->addWidget(mSkipButton);
    // The spacer keeps Skip at the left edge and Learn More at the right.
    buttonSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    buttonLayout->addItem(buttonSpacer);
    mLearnMoreButton = new QPushButton(mButtonsWidget);
    mLearnMoreButton->setObjectName("mLearnMoreButton");
    // Learn More is the default button, so pressing Enter triggers it.
    mLearnMoreButton->setDefault(true);
    buttonLayout->addWidget(mLearnMoreButton);
    verticalLayout->addWidget(mButtonsWidget);
    horizontalLayout->addWidget(mRightWidget);

    retranslateUi(dialog);
  }

  void retranslateUi(QDialog* dialog) {
    // Only the window title and the button texts are set; the text view is left empty here.
    dialog->setWindowTitle(QCoreApplication::translate("UpgradeDialog", "Software Upgrade"));
    mSkipButton->setText(QCoreApplication::translate("UpgradeDialog", "Skip"));
    mLearnMoreButton->setText(QCoreApplication::translate("UpgradeDialog", "Learn More"));
  }
};
