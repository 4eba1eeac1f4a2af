#include "KestoGroupLabel.h"

#include "KestoFont.h"

KestoGroupLabel::KestoGroupLabel(QWidget* parent) : KestoLabel(parent) { setFont(KestoFont::largeFont()); }
