#pragma once
// "Help Improve Velm Products": asks whether the user takes part in usage analytics.
// Participate accepts, Don't Participate (and the close button, Escape) rejects; Learn More
// opens the page about analytics in the default browser or, where none takes it, shows its
// address in a box over the dialog.
#include <QDialog>
#include <QUrl>

#include "VelmCore/VelmCoreExport.h"

class QPushButton;
class QWidget;
class KestoLabel;

class VELM_EXPORT QueryImproveProductsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit QueryImproveProductsDlg(QWidget* parent = nullptr);
  ~QueryImproveProductsDlg() override;

  // The page Learn More opens (a translatable text); only http and https are opened.
  static QUrl learnMoreUrl();

 private slots:
  void learnMore();

 private:
  KestoLabel* mThankYouLabel;
  KestoLabel* mExplainationLabel;
  QWidget* mButtonsWidget;
  QPushButton* mLearnMoreButton;
  QWidget* mSwapButtonsWidget;
  QPushButton* mDontParticipateButton;
  QPushButton* mParticipateButton;
};
