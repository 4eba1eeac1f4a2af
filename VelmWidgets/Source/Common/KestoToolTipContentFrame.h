#pragma once
// The rich tooltip's window: a frameless, translucent splash window that never takes focus
// or activation, painted by the style as a raised frame with four rounded corners of radius
// 10 around its body widget. GUI thread only.
#include <memory>

#include "KestoFrame.h"
#include "VelmCore/VelmCoreExport.h"

namespace Ui {
class KestoToolTipContentFrame;
}

class VELM_EXPORT KestoToolTipContentFrame : public KestoFrame {
  Q_OBJECT

 public:
  explicit KestoToolTipContentFrame(QWidget* parent = nullptr);
  ~KestoToolTipContentFrame() override;

  // The widget that the content fills.
  QWidget* body() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Ui::KestoToolTipContentFrame> fUi;
};
