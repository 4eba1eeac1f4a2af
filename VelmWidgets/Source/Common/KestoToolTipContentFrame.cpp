#include "KestoToolTipContentFrame.h"

#include <QPainter>
#include <QStyle>

#include "KestoStyleOptionFrame.h"
#include "ui_KestoToolTipContentFrame.h"

KestoToolTipContentFrame::KestoToolTipContentFrame(QWidget* parent)
    : KestoFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      fUi(std::make_unique<Ui::KestoToolTipContentFrame>()) {
  fUi->setupUi(this);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground, true);
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setWindowModality(Qt::NonModal);
  setFrameShape(QFrame::Panel);
}

KestoToolTipContentFrame::~KestoToolTipContentFrame() = default;

QWidget* KestoToolTipContentFrame::body() const { return fUi->body; }

void KestoToolTipContentFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  KestoStyleOptionFrame option;
  initStyleOption(&option);
  option.cornerShapes = CornerShapeRoundFull;
  option.cornerRadius = 10;
  option.state |= QStyle::State_Raised;
  style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
}
