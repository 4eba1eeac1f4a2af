/*
 * setupUi builds the agreement dialog's widget tree and calls retranslateUi last to set its texts.
 * Every widget and layout is parented under the dialog, so Qt frees them together with it. The
 * pointer fields only give access to them and stay null until setupUi runs.
 */
#pragma once
// Form of the agreement dialog: the agreement text over the Accept and Decline buttons.
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include "KestoButton.h"
#include "KestoTextEdit.h"

class Ui_AMEulaDlg {
 public:
  QVBoxLayout* verticalLayout = nullptr;
  QWidget* mText = nullptr;
  QVBoxLayout* verticalLayout_2 = nullptr;
  KestoTextEdit* mTextEdit = nullptr;
  QWidget* widget_2 = nullptr;
  QHBoxLayout* horizontalLayout = nullptr;
  KestoButton* mAccept = nullptr;
  KestoButton* mDecline = nullptr;

  void setupUi(QDialog* dialog) {
    // A name the caller has already set is kept.
    if (dialog->objectName().isEmpty()) dialog->setObjectName("AMEulaDlg");
    dialog->resize(640, 480);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName("verticalLayout");

    mText = new QWidget(dialog);
    mText->setObjectName("mText");
    verticalLayout_2 = new QVBoxLayout(mText);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    mTextEdit = new KestoTextEdit(mText);
    mTextEdit->setObjectName("mTextEdit");
    // The agreement is only shown; the user cannot edit it.
    mTextEdit->setReadOnly(true);
    verticalLayout_2->addWidget(mTextEdit);
    verticalLayout->addWidget(mText);

    widget_2 = new QWidget(dialog);
    widget_2->setObjectName("widget_2");
    // Capping the button row at 40 pixels leaves all extra height to the text area.
    widget_2->setMaximumSize(QSize(QWIDGETSIZE_MAX, 40));
    horizontalLayout = new QHBoxLayout(widget_2);
    horizontalLayout->setObjectName("horizontalLayout");
    // The expanding spacer pushes Accept and Decline to the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mAccept = new KestoButton(widget_2);
    mAccept->setObjectName("mAccept");
    horizontalLayout->addWidget(mAccept);
    mDecline = new KestoButton(widget_2);
    mDecline->setObjectName("mDecline");
    horizontalLayout->addWidget(mDecline);
    verticalLayout->addWidget(widget_2);

    // The texts live in retranslateUi so that a change of language can set them again.
    retranslateUi(dialog);
  }

  // Dereferences mAccept and mDecline, so it must only run after setupUi.
  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("AMEulaDlg", "EULA"));
    mAccept->setText(QCoreApplication::translate("AMEulaDlg", "Accept"));
    mDecline->setText(QCoreApplication::translate("AMEulaDlg", "Decline"));
  }
};
