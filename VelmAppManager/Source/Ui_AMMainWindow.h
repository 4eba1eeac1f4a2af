/*
 * setupUi builds the main window's widget tree and then calls retranslateUi to set its texts. A
 * fixed-height header row sits above a body row. In the body, a left column at most 200 pixels
 * wide stacks the sections list over the Refresh row, and the contents list takes the remaining
 * width. Every widget hangs under the central widget, which the window takes over, so the pointer
 * fields only give access and stay null before setupUi.
 */
#pragma once
// Form of the main window: a header (logo, settings and help buttons) over a body with the
// sections column (sections list and Refresh button) and the contents list.
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "KestoButton.h"
#include "KestoLabel.h"

class Ui_AMMainWindow {
 public:
  QWidget* centralwidget = nullptr;
  QVBoxLayout* verticalLayout = nullptr;
  QWidget* header = nullptr;
  QHBoxLayout* horizontalLayout = nullptr;
  KestoLabel* mVelmLogo = nullptr;
  QToolButton* mSettingsBtn = nullptr;
  QToolButton* mHelpBtn = nullptr;
  QWidget* body = nullptr;
  QHBoxLayout* horizontalLayout_2 = nullptr;
  QWidget* left = nullptr;
  QVBoxLayout* verticalLayout_2 = nullptr;
  QListWidget* mSections = nullptr;
  QWidget* widget = nullptr;
  QHBoxLayout* horizontalLayout_3 = nullptr;
  KestoButton* mRefreshBtn = nullptr;
  QListWidget* mContents = nullptr;

  void setupUi(QMainWindow* window) {
    window->setObjectName("AMMainWindow");  // over the base class's name
    window->resize(800, 600);
    centralwidget = new QWidget(window);
    centralwidget->setObjectName("centralwidget");
    verticalLayout = new QVBoxLayout(centralwidget);
    verticalLayout->setObjectName("verticalLayout");

    header = new QWidget(centralwidget);
    header->setObjectName("header");
    // Equal minimum and maximum heights pin the header at 26 pixels, whatever its buttons ask for.
    header->setMinimumSize(QSize(0, 26));
    header->setMaximumSize(QSize(QWIDGETSIZE_MAX, 26));
    horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName("horizontalLayout");
    // Two pixels at the sides and none at the top or bottom, so the header's contents use its
    // whole height.
    horizontalLayout->setContentsMargins(2, 0, 2, 0);
    mVelmLogo = new KestoLabel(header);
    mVelmLogo->setObjectName("mVelmLogo");
    mVelmLogo->setMaximumSize(QSize(64, 64));
    horizontalLayout->addWidget(mVelmLogo);
    // The spacer keeps the logo at the left and pushes the settings and help buttons to the right.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mSettingsBtn = new QToolButton(header);
    mSettingsBtn->setObjectName("mSettingsBtn");
    horizontalLayout->addWidget(mSettingsBtn);
    mHelpBtn = new QToolButton(header);
    mHelpBtn->setObjectName("mHelpBtn");
    horizontalLayout->addWidget(mHelpBtn);
    verticalLayout->addWidget(header);

    body = new QWidget(centralwidget);
    body->setObjectName("body");
    horizontalLayout_2 = new QHBoxLayout(body);
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    horizontalLayout_2->setContentsMargins(2, 2, 2, 2);
    left = new QWidget(body);
    left->setObjectName("left");
    // Caps the column so that widening the window only widens the contents list.
    left->setMaximumSize(QSize(200, QWIDGETSIZE_MAX));
    verticalLayout_2 = new QVBoxLayout(left);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    mSections = new QListWidget(left);
    mSections->setObjectName("mSections");
    // Equal bounds fix the list at 200 pixels, the same as the column's cap, so the column is
    // always exactly that wide.
    mSections->setMinimumSize(QSize(200, 0));
    mSections->setMaximumSize(QSize(200, QWIDGETSIZE_MAX));
    verticalLayout_2->addWidget(mSections);
    widget = new QWidget(left);
    widget->setObjectName("widget");
    horizontalLayout_3 = new QHBoxLayout(widget);
    horizontalLayout_3->setObjectName("horizontalLayout_3");
    // The bottom margin of 8 is larger than the others and leaves extra room under the Refresh
    // button.
    horizontalLayout_3->setContentsMargins(4, 4, 4, 8);
    mRefreshBtn = new KestoButton(widget);
    mRefreshBtn->setObjectName("mRefreshBtn");
    // Equal bounds fix Refresh at 60 by 20 pixels, whatever its text needs.
    mRefreshBtn->setMinimumSize(QSize(60, 20));
    mRefreshBtn->setMaximumSize(QSize(60, 20));
    horizontalLayout_3->addWidget(mRefreshBtn);
    // The trailing spacer keeps Refresh at the left of its row.
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(widget);
    horizontalLayout_2->addWidget(left);
    mContents = new QListWidget(body);
    mContents->setObjectName("mContents");
    // With the 200-pixel column beside it, the body needs at least 500 pixels of width plus
    // margins and spacing.
    mContents->setMinimumSize(QSize(300, 0));
    horizontalLayout_2->addWidget(mContents);
    verticalLayout->addWidget(body);

    // Sets the central widget; from here the window owns it and every widget under it.
    window->setCentralWidget(centralwidget);
    retranslateUi(window);
  }

  void retranslateUi(QMainWindow* window) {
    // Only the title and Refresh get text here; the logo and the two tool buttons are left without
    // any.
    window->setWindowTitle(QCoreApplication::translate("AMMainWindow", "MainWindow"));
    mRefreshBtn->setText(QCoreApplication::translate("AMMainWindow", "Refresh"));
  }
};
