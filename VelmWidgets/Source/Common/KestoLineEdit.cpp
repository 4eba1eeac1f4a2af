/*
 * Builds the base line edit, then gives it KestoFont's main font.
 */
#include "KestoLineEdit.h"

#include "KestoFont.h"

KestoLineEdit::KestoLineEdit(QWidget* parent) : KestoLineEditBase(parent) { setFont(KestoFont::mainFont()); }
