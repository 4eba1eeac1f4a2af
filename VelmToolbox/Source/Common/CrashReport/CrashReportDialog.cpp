/*
 * Builds the "Report a Problem" dialog: two labels, a row holding the name and e-mail fields, a
 * description box and Submit/Cancel buttons in one vertical layout. The controller fills in and
 * reads the fields through the accessors. Each line edit is kept at least wide enough to show its
 * translated placeholder, and the dialog centers itself on its parent's screen when it is shown.
 */
#include "CrashReportDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "KestoLineEdit.h"
#include "KestoTextEdit.h"

namespace {

// The width at which the line edit's text area holds its placeholder.
int WidthForPlaceholder(const KestoLineEdit* edit) {
  constexpr int kLineEditTextMargin = 2;  // QLineEdit's own on each side of the text
  QStyleOptionFrame option;
  edit->initStyleOption(&option);
  const QMargins margins = edit->textMargins();
  const QFontMetrics metrics = edit->fontMetrics();
  // The text width is the placeholder's advance plus QLineEdit's margin on both sides, any extra
  // text margins set on the edit, and one more pixel.
  const QSize text(metrics.horizontalAdvance(edit->placeholderText()) + 2 * kLineEditTextMargin + margins.left() +
                       margins.right() + 1,
                   metrics.height());
  // The style adds its frame and padding, so the result is the widget width at which the text
  // fits.
  return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
}

}  // namespace

CrashReportDialog::CrashReportDialog(const QString& productName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("CrashReportDialog");
  resize(504, 299);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(12);
  // With a fixed-size constraint, the layout sets the dialog to its size hint, so the size follows
  // the contents and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  message = new QLabel(this);
  message->setObjectName("message");
  message->setWordWrap(true);
  queryMessage = new QLabel(this);
  queryMessage->setObjectName("queryMessage");
  queryMessage->setWordWrap(true);

  auto* row = new QWidget(this);
  row->setObjectName("userNameAndEmailWidget");
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  userNameEdit = new KestoLineEdit(row);
  userNameEdit->setObjectName("userNameEdit");
  userEmailEdit = new KestoLineEdit(row);
  userEmailEdit->setObjectName("userEmailEdit");
  // Both fields get the same border and size policy and sit side by side in the row.
  for (KestoLineEdit* edit : {userNameEdit, userEmailEdit}) {
    edit->setBorderStyle(KestoLineEditBase::BorderHighlight);
    edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rowLayout->addWidget(edit);
  }

  descriptionEdit = new KestoTextEdit(this);
  descriptionEdit->setObjectName("descriptionEdit");
  descriptionEdit->setBorderStyle(KestoLineEditBase::BorderHighlight);

  buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttonBox->setObjectName("buttonBox");

  layout->addWidget(message);
  layout->addWidget(queryMessage);
  layout->addWidget(row);
  layout->addWidget(descriptionEdit);
  layout->addWidget(buttonBox);

  setWindowTitle(tr("Report a Problem"));
  message->setText(tr("%1 quit unexpectedly.").arg(productName));
  queryMessage->setText(
      tr("Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the "
         "future."));
  userNameEdit->setPlaceholderText(tr("Your Name (optional)"));
  userEmailEdit->setPlaceholderText(tr("Email Address (optional)"));
  descriptionEdit->setPlaceholderText(tr("Tell us what you were doing just before the crash (optional)"));
  buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Submit"));
  // Each field shows its placeholder whole, in every language.
  for (KestoLineEdit* edit : {userNameEdit, userEmailEdit}) edit->setMinimumWidth(WidthForPlaceholder(edit));

  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CrashReportDialog::~CrashReportDialog() = default;

QString CrashReportDialog::userName() const { return userNameEdit->text(); }
void CrashReportDialog::setUserName(const QString& name) { userNameEdit->setText(name); }
QString CrashReportDialog::userEmail() const { return userEmailEdit->text(); }
void CrashReportDialog::setUserEmail(const QString& email) { userEmailEdit->setText(email); }
QString CrashReportDialog::description() const { return descriptionEdit->toPlainText(); }

void CrashReportDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QWidget* parent = parentWidget();
  // The dialog moves only when it has a visible parent that is on a screen. It is centered on that
  // screen's available area, not over the parent itself.
  if (parent != nullptr && parent->isVisible() && parent->screen() != nullptr) {
    QRect frame = frameGeometry();
    frame.moveCenter(parent->screen()->availableGeometry().center());
    move(frame.topLeft());
  }
}
