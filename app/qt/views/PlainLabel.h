#pragma once
// The label of the shell. QLabel guesses from the text whether it is markup,
// so a name, a notice or a message from a server holding "<img src=...>"
// would load an image, draw a link or hide its own text. A PlainLabel never
// guesses: it shows the characters as they are (Qt::PlainText) and hands the
// same text to assistive technology. Every label that can show text from
// outside (servers, pages, QR codes, the candidate's profile) is one; the
// few labels that draw markup the shell builds itself say so with
// setTextFormat(Qt::RichText) and escape what they insert.

#include <QLabel>

namespace quizdeck::qt {

class PlainLabel final : public QLabel {
 public:
  explicit PlainLabel(QWidget* parent = nullptr);
  explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
  // The text, shown and spoken as it is.
  void setPlainText(const QString& text);
};

// A new PlainLabel with `text`, for layouts that take ownership.
inline QLabel* makePlainLabel(const QString& text = {}) { return new PlainLabel(text); }

}  // namespace quizdeck::qt
