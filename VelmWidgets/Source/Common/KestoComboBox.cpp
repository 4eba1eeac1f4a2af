#include "KestoComboBox.h"

KestoComboBox::KestoComboBox(QWidget* parent) : KestoComboBoxBase(parent) {}
