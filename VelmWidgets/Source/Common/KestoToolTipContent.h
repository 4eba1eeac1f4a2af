#pragma once
// The rich tooltip's content, laid out on the widget it fills: an animated image, a title
// and a detailed text with a "Learn how" link. The link opens in the browser only when it is
// an http or https address. GUI thread only.
#include <QObject>
#include <QString>

#include <memory>

#include "VelmCore/VelmCoreExport.h"

class QMovie;
class QWidget;

namespace Ui {
class KestoToolTipContent;
}

// The content label's HTML: %1 the detailed text, %2 the link colour, %3 the link address,
// %4 the link text.
VELM_EXPORT extern const char* const kToolTipHTML;

class VELM_EXPORT KestoToolTipContent : public QObject {
  Q_OBJECT

 public:
  // Builds the form on `parent`, whose child this object is.
  explicit KestoToolTipContent(QWidget* parent);
  ~KestoToolTipContent() override;

  // The detailed text is shown as rich text when it looks like rich text, else as plain text;
  // the link is shown as text, never as markup.
  void setToolTip(const QString& imagePath, const QString& title, const QString& detailed, const QString& link);
  // Plays the "@2x" form of the image (the path with "@2x" before its suffix); the same file
  // again keeps the running animation.
  void setToolTipImage(const QString& imagePath);

 private:
  std::unique_ptr<Ui::KestoToolTipContent> fUi;
  std::unique_ptr<QMovie> fMovie;
};
