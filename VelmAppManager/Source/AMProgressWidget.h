#pragma once
// The overlay that covers the contents list while it loads or while the network is
// missing: a centred message, wrapped where it is long, in the theme's window colours. The main window keeps it the
// size of the contents list. GUI thread only.
#include <QString>
#include <QWidget>

class KestoLabel;

class AMProgressWidget : public QWidget {
  Q_OBJECT

 public:
  explicit AMProgressWidget(QWidget* parent = nullptr);

  void setMessage(const QString& text);
  QString message() const;

 private:
  KestoLabel* fLabel;
};
