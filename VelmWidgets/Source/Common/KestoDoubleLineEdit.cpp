#include "KestoDoubleLineEdit.h"

#include "KestoFont.h"

KestoDoubleLineEdit::KestoDoubleLineEdit(QWidget* parent) : KestoDoubleLineEditBase(parent) {
  setFont(KestoFont::mainFont());
}
