/*
 * Makes a QLabel that always shows plain text, opens no links, takes no text interaction, and
 * keeps its accessible name equal to its shown text.
 */
#include "views/PlainLabel.h"

namespace quizdeck::qt {

PlainLabel::PlainLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

// The text is set only after the delegated constructor has fixed the plain-text format.
PlainLabel::PlainLabel(const QString& text, QWidget* parent) : PlainLabel(parent) { setPlainText(text); }

void PlainLabel::setPlainText(const QString& text) {
  setText(text);
  setAccessibleName(text);
}

}  // namespace quizdeck::qt
