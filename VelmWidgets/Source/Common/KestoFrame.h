#pragma once
// Styled frame: the application style paints it as a shaped frame with the chosen rounded
// corners, a corner radius (the largest int: the style's own) and an optional heads-up-display
// overlay look. Announces pointer entry and exit with showHelp() and hideHelp().
// GUI thread only.
#include <QFlags>
#include <QFrame>

#include "VelmCore/VelmCoreExport.h"

class QStyleOptionFrame;

class VELM_EXPORT KestoFrame : public QFrame {
  Q_OBJECT
  Q_PROPERTY(CornerShapes cornerShapes READ cornerShapes WRITE setCornerShapes NOTIFY cornerShapesChanged)
  Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
  Q_PROPERTY(bool hudOverlay READ hudOverlay WRITE setHudOverlay NOTIFY hudOverlayChanged)

 public:
  enum CornerShape {
    CornerShapeNone = 0,
    CornerShapeRoundTopLeft = 1,
    CornerShapeRoundTopRight = 2,
    CornerShapeRoundBottomLeft = 4,
    CornerShapeRoundBottomRight = 8,
    CornerShapeRoundTop = 3,
    CornerShapeRoundBottom = 12,
    CornerShapeRoundLeft = 5,
    CornerShapeRoundRight = 10,
    CornerShapeRoundFull = 15
  };
  Q_DECLARE_FLAGS(CornerShapes, CornerShape)
  Q_FLAG(CornerShapes)

  explicit KestoFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  CornerShapes cornerShapes() const { return fCornerShapes; }
  void setCornerShapes(CornerShapes shapes);
  int cornerRadius() const { return fCornerRadius; }
  void setCornerRadius(int radius);
  bool hudOverlay() const { return fHudOverlay; }
  void setHudOverlay(bool state);

 signals:
  void cornerShapesChanged(KestoFrame::CornerShapes inShapes);
  void cornerRadiusChanged(int inRadius);
  void hudOverlayChanged(bool inState);
  void showHelp();
  void hideHelp();

 protected:
  // The Qt option; for the style's own frame option also the corners, radius and overlay.
  void initStyleOption(QStyleOptionFrame* option) const override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  CornerShapes fCornerShapes = CornerShapeNone;
  int fCornerRadius = 2147483647;
  bool fHudOverlay = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KestoFrame::CornerShapes)
