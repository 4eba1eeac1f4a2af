#pragma once
// A small translucent window with an animated spinner, centred on its parent. It shows no
// text, range or value and cannot be cancelled.
#include <memory>

#include "KestoProgressBaseDlg.h"

class QMovie;
class Ui_KestoProgressSpinner;

class KestoProgressSpinner : public KestoProgressBaseDlg {
  Q_OBJECT

 public:
  explicit KestoProgressSpinner(QWidget* parent);
  ~KestoProgressSpinner() override;

  // Shows the spinner centred at half opacity and starts the movie.
  void startProgress() override;
  // Stops the movie.
  void endProgress() override;
  void setOperationText(const QString& text) override;
  void setStageText(const QString& text) override;
  void setRange(int minimum, int maximum) override;
  void setValue(int value) override;
  void setCancelEnabled(bool enabled) override;

  QMovie* movie() const;

 public slots:
  void reject() override;
  void movieFrameChanged(int inFrame);

 private:
  void centerSpinner();

  std::unique_ptr<Ui_KestoProgressSpinner> fUi;
  QMovie* fMovie = nullptr;
};
