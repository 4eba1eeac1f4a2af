#include "KestoCheckBox.h"

#include "KestoFont.h"

KestoCheckBox::KestoCheckBox(QWidget* parent) : KestoCheckBoxBase(parent) { setFont(KestoFont::mainFont()); }
