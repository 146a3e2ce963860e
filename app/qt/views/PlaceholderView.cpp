/*
 * Shows a placeholder screen: its title and a fixed note, both centred and wrapped between two
 * stretches. modelChanged updates only the title, because the note never changes. Each label's
 * accessible name is its text.
 */
#include "views/PlaceholderView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/PlaceholderScreen.h"
#include "views/ViewRegistry.h"
#include "views/ViewStyle.h"

namespace quizdeck::qt {

QUIZDECK_REGISTER_VIEW(PlaceholderScreen, PlaceholderView);

PlaceholderView::PlaceholderView(std::shared_ptr<PlaceholderScreen> screen, ViewContext& context)
    : ScreenView(screen, context), screen_(std::move(screen)) {
  setObjectName("screen");
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel;
  note_ = new QLabel(QString::fromUtf8("暂无内容"));
  for (QLabel* label : {title_, note_}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
  }
  title_->setStyleSheet("font-size: 22px; color: #333;");
  note_->setStyleSheet("font-size: 14px; color: #999;");
  // Set once, because the note's text is fixed.
  note_->setAccessibleName(note_->text());
  layout->addStretch();
  layout->addWidget(title_);
  layout->addWidget(note_);
  layout->addStretch();
  refresh();
}

void PlaceholderView::modelChanged() {
  const QString title = ViewStyle::text(screen_->title());
  title_->setText(title);
  // The shown title and the spoken name are the same string, so a screen reader reads what is on
  // screen.
  title_->setAccessibleName(title);
}

}  // namespace quizdeck::qt
