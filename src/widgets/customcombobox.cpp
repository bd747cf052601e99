/*
 * Constructs the combo box; its behaviour is inherited from QComboBox unchanged.
 */
#include "widgets/customcombobox.h"

CustomComboBox::CustomComboBox(QWidget* parent) : QComboBox(parent) {}
