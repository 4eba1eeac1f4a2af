/*
 * Builds the sign-in form onto a caller's QDialog and fills in its texts. setupUi stacks four rows
 * and a block top to bottom in one vertical layout: the title with the logo, the e-mail and
 * password fields, the Sign in button, the help links with the error line, and the analytics check
 * box with Cancel. Every widget is created with the dialog as parent, and the public pointers give
 * the dialog's code direct access to them. retranslateUi only sets texts and needs setupUi to have
 * run first.
 */
#pragma once
// Form of the sign-in dialog: title and logo, e-mail and password fields, the Sign in
// button, the help links and error line, and the analytics check box with Cancel.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include "KestoLabel.h"

// Holds pointers only and owns nothing: Qt parent ownership means the dialog deletes these
// widgets. Each pointer stays null until setupUi runs.
class Ui_AMSignInDlg {
 public:
  QVBoxLayout* verticalLayout = nullptr;
  QHBoxLayout* titleLayout = nullptr;
  KestoLabel* signInLabel = nullptr;
  QWidget* logoPictureWidget = nullptr;
  QLineEdit* emailField = nullptr;
  QLineEdit* passwordField = nullptr;
  QHBoxLayout* buttonLayout = nullptr;
  QPushButton* signInButton = nullptr;
  QVBoxLayout* linksLayout = nullptr;
  KestoLabel* troubleLink = nullptr;
  KestoLabel* noInternetLabel = nullptr;
  QLabel* errorText = nullptr;
  QHBoxLayout* bottomLayout = nullptr;
  QCheckBox* helpImproveCB = nullptr;
  KestoLabel* helpImprove = nullptr;
  QPushButton* quitButton = nullptr;

  void setupUi(QDialog* dialog) {
    // Keeps a name the caller has already set, and names only an unnamed dialog "AMSignInDlg".
    if (dialog->objectName().isEmpty()) dialog->setObjectName("AMSignInDlg");
    dialog->resize(349, 304);
    dialog->setStyleSheet(QString());
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName("verticalLayout");

    titleLayout = new QHBoxLayout();
    titleLayout->setObjectName("titleLayout");
    signInLabel = new KestoLabel(dialog);
    signInLabel->setObjectName("signInLabel");
    titleLayout->addWidget(signInLabel);
    // The expanding spacer takes the free width between the title label and the logo, which pushes
    // the logo to the row's right edge.
    titleLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    logoPictureWidget = new QWidget(dialog);
    logoPictureWidget->setObjectName("logoPictureWidget");
    logoPictureWidget->setMinimumSize(QSize(51, 26));
    titleLayout->addWidget(logoPictureWidget);
    verticalLayout->addLayout(titleLayout);

    emailField = new QLineEdit(dialog);
    emailField->setObjectName("emailField");
    emailField->setMinimumSize(QSize(325, 35));
    verticalLayout->addWidget(emailField);
    passwordField = new QLineEdit(dialog);
    passwordField->setObjectName("passwordField");
    passwordField->setMinimumSize(QSize(325, 35));
    // Password echo mode shows placeholders instead of the typed characters.
    passwordField->setEchoMode(QLineEdit::Password);
    verticalLayout->addWidget(passwordField);

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName("buttonLayout");
    signInButton = new QPushButton(dialog);
    signInButton->setObjectName("signInButton");
    signInButton->setMinimumSize(QSize(80, 35));
    signInButton->setFlat(true);
    // With autoDefault off, the button does not become the default button, so Return in a field
    // does not press it.
    signInButton->setAutoDefault(false);
    // The button starts disabled and stays unclickable until something calls setEnabled(true) on
    // it.
    signInButton->setEnabled(false);
    buttonLayout->addWidget(signInButton);
    verticalLayout->addLayout(buttonLayout);

    linksLayout = new QVBoxLayout();
    linksLayout->setObjectName("linksLayout");
    troubleLink = new KestoLabel(dialog);
    troubleLink->setObjectName("troubleLink");
    troubleLink->setMinimumSize(QSize(0, 22));
    // The two link labels share right alignment and a 22-pixel minimum height, so they line up
    // under the Sign in row.
    troubleLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linksLayout->addWidget(troubleLink);
    noInternetLabel = new KestoLabel(dialog);
    noInternetLabel->setObjectName("noInternetLabel");
    noInternetLabel->setMinimumSize(QSize(0, 22));
    noInternetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linksLayout->addWidget(noInternetLabel);
    errorText = new QLabel(dialog);
    errorText->setObjectName("errorText");
    // With word wrap on, a long error makes the label taller instead of widening the whole dialog.
    errorText->setWordWrap(true);
    linksLayout->addWidget(errorText);
    verticalLayout->addLayout(linksLayout);

    bottomLayout = new QHBoxLayout();
    bottomLayout->setObjectName("bottomLayout");
    helpImproveCB = new QCheckBox(dialog);
    helpImproveCB->setObjectName("helpImproveCB");
    bottomLayout->addWidget(helpImproveCB);
    helpImprove = new KestoLabel(dialog);
    helpImprove->setObjectName("helpImprove");
    bottomLayout->addWidget(helpImprove);
    // This spacer keeps the check box and its label at the left of the row and pushes Cancel to
    // the right.
    bottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    quitButton = new QPushButton(dialog);
    quitButton->setObjectName("quitButton");
    quitButton->setMinimumSize(QSize(100, 30));
    quitButton->setAutoDefault(false);
    bottomLayout->addWidget(quitButton);
    verticalLayout->addLayout(bottomLayout);

    // Texts are set only after every widget exists, because retranslateUi dereferences all of
    // these pointers.
    retranslateUi(dialog);
  }

  // Reapplies every text through the "AMSignInDlg" context, so calling it again replaces them all.
  // The check box gets an empty text because the separate helpImprove label beside it carries its
  // wording.
  void retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("AMSignInDlg", "Sign In"));
    signInLabel->setText(QCoreApplication::translate("AMSignInDlg", "Sign In"));
    emailField->setPlaceholderText(QCoreApplication::translate("AMSignInDlg", "Email Address"));
    passwordField->setPlaceholderText(QCoreApplication::translate("AMSignInDlg", "Password"));
    signInButton->setText(QCoreApplication::translate("AMSignInDlg", "Sign in"));
    troubleLink->setText(QCoreApplication::translate("AMSignInDlg", "Trouble signing-in?"));
    noInternetLabel->setText(QCoreApplication::translate("AMSignInDlg", "No internet connection?"));
    errorText->setText(QCoreApplication::translate("AMSignInDlg", "TextLabel"));
    helpImproveCB->setText(QString());
    helpImprove->setText(QCoreApplication::translate("AMSignInDlg", "Help Improve Velm Products"));
    quitButton->setText(QCoreApplication::translate("AMSignInDlg", "Cancel"));
  }
};
