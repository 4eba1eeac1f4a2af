/*
 * Builds the update offer's widgets onto a given modal QDialog. The left side is a fixed 128-wide
 * column whose icon a spacer holds at the top. The right side is a fixed 478-wide column that
 * stacks the title, a word-wrapped description, a framed read-only text view and the button row.
 * setupUi parents everything to the dialog or its children, so the dialog owns them and this class
 * holds only pointers. retranslateUi sets the texts and can be rerun on its own after a language
 * change.
 */
#pragma once
// Form of the update offer: the application icon on the left; title, description, release
// notes and the Skip / Learn More / Install buttons on the right.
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

class Ui_UpdateDialog {
 public:
  QHBoxLayout* horizontalLayout_2 = nullptr;
  QWidget* mLeftWidget = nullptr;
  QVBoxLayout* leftLayout = nullptr;
  QLabel* mLogoImage = nullptr;
  QSpacerItem* leftSpacer = nullptr;
  QWidget* mRightWidget = nullptr;
  QVBoxLayout* verticalLayout = nullptr;
  QLabel* mTitle = nullptr;
  QLabel* mDescription = nullptr;
  QFrame* mTextFrame = nullptr;
  QVBoxLayout* textFrameLayout = nullptr;
  QTextEdit* mTextEdit = nullptr;
  QWidget* mButtonWidget = nullptr;
  QHBoxLayout* buttonLayout = nullptr;
  QPushButton* mSkipButton = nullptr;
  QSpacerItem* buttonSpacer = nullptr;
  QPushButton* mLearnMoreButton = nullptr;
  QPushButton* mInstallButton = nullptr;

  void setupUi(QDialog* dialog) {
    // A name the caller set before setupUi is kept.
    if (dialog->objectName().isEmpty()) dialog->setObjectName("UpdateDialog");
    dialog->resize(640, 480);
    // Modal, so while it is shown the dialog blocks input to the other windows.
    dialog->setModal(true);
    horizontalLayout_2 = new QHBoxLayout(dialog);
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    // The fixed-size constraint takes the size from the layout's size hint. Height is 460 + 12 + 8
    // = 480, as in resize(). Width is 12 + 128 + 478 + 12 = 630, plus the spacing between the
    // columns.
    horizontalLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    horizontalLayout_2->setContentsMargins(12, 12, 12, 8);

    mLeftWidget = new QWidget(dialog);
    mLeftWidget->setObjectName("mLeftWidget");
    mLeftWidget->setFixedSize(128, 460);
    leftLayout = new QVBoxLayout(mLeftWidget);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    mLogoImage = new QLabel(mLeftWidget);
    mLogoImage->setObjectName("mLogoImage");
    mLogoImage->setFixedSize(128, 128);
    leftLayout->addWidget(mLogoImage);
    // The expanding spacer keeps the 128×128 icon at the top of the 460-high column.
    leftSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    leftLayout->addItem(leftSpacer);
    horizontalLayout_2->addWidget(mLeftWidget);

    mRightWidget = new QWidget(dialog);
    mRightWidget->setObjectName("mRightWidget");
    mRightWidget->setFixedSize(478, 460);
    verticalLayout = new QVBoxLayout(mRightWidget);
    verticalLayout->setObjectName("verticalLayout");
    // 8 pixels between the title, the description, the text frame and the button row.
    verticalLayout->setSpacing(8);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mTitle = new QLabel(mRightWidget);
    mTitle->setObjectName("mTitle");
    verticalLayout->addWidget(mTitle);
    mDescription = new QLabel(mRightWidget);
    mDescription->setObjectName("mDescription");
    mDescription->setWordWrap(true);
    verticalLayout->addWidget(mDescription);
    mTextFrame = new QFrame(mRightWidget);
    mTextFrame->setObjectName("mTextFrame");
    // A styled panel frame with zero inner margins, so the frame's border sits directly around the
    // text view.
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

    mButtonWidget = new QWidget(mRightWidget);
    mButtonWidget->setObjectName("mButtonWidget");
    buttonLayout = new QHBoxLayout(mButtonWidget);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    mSkipButton = new QPushButton(mButtonWidget);
    mSkipButton->setObjectName("mSkipButton");
    buttonLayout->addWidget(mSkipButton);
    // The expanding spacer keeps Skip at the left edge and pushes Learn More and Install to the
    // right.
    buttonSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    buttonLayout->addItem(buttonSpacer);
    mLearnMoreButton = new QPushButton(mButtonWidget);
    mLearnMoreButton->setObjectName("mLearnMoreButton");
    buttonLayout->addWidget(mLearnMoreButton);
    mInstallButton = new QPushButton(mButtonWidget);
    mInstallButton->setObjectName("mInstallButton");
    // Default button, so pressing Enter triggers Install.
    mInstallButton->setDefault(true);
    buttonLayout->addWidget(mInstallButton);
    verticalLayout->addWidget(mButtonWidget);
    horizontalLayout_2->addWidget(mRightWidget);

    retranslateUi(dialog);
  }

  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("UpdateDialog", "Software Update"));
    // The title and description keep their %1 and %2 placeholders; nothing here fills them in.
    mTitle->setText(QCoreApplication::translate(
        "UpdateDialog",
        "<html><head/><body><p><span style=\" font-weight:600;\">A new version of %1 is "
        "available!</span></p></body></html>"));
    mDescription->setText(QCoreApplication::translate(
        "UpdateDialog", "%1 is avaliable, you have version %2.  Would you like to download & install it?"));
    mSkipButton->setText(QCoreApplication::translate("UpdateDialog", "Skip"));
    mLearnMoreButton->setText(QCoreApplication::translate("UpdateDialog", "Learn More"));
    mInstallButton->setText(QCoreApplication::translate("UpdateDialog", "Install Now"));
  }
};
