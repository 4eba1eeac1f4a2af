/*
 * Builds the consent dialog: two labels stacked over a button row with Learn More at the left, a
 * stretching spacer, then Don't Participate and Participate kept together at the right.
 * Participate and Don't Participate end the dialog through QDialog's accept and reject. Learn More
 * calls learnMore, which checks the translated address before opening it. All texts go through tr
 * after the widgets are laid out, so the translations decide both the wording and the Learn More
 * address.
 */
#include "QueryImproveProductsDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "KestoLabel.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmWidgetUtils.h"

QueryImproveProductsDlg::QueryImproveProductsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("QueryImproveProductsDlg");
  setModal(true);
  resize(524, 184);
  auto* layout = new QVBoxLayout(this);
  // The fixed size constraint sets the dialog to its layout's size hint, so the user cannot resize
  // it and the wrapped explanation decides the height.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QMargins margins = layout->contentsMargins();
  // Only the bottom margin changes; the other three keep the style's values.
  margins.setBottom(12);
  layout->setContentsMargins(margins);

  mThankYouLabel = new KestoLabel(this);
  mThankYouLabel->setObjectName("mThankYouLabel");
  mExplainationLabel = new KestoLabel(this);
  mExplainationLabel->setObjectName("mExplainationLabel");
  mExplainationLabel->setTextFormat(Qt::AutoText);
  mExplainationLabel->setWordWrap(true);

  mButtonsWidget = new QWidget(this);
  mButtonsWidget->setObjectName("mButtonsWidget");
  auto* buttonsLayout = new QHBoxLayout(mButtonsWidget);
  buttonsLayout->setContentsMargins(0, 0, 0, 0);
  mLearnMoreButton = new QPushButton(mButtonsWidget);
  mLearnMoreButton->setObjectName("mLearnMoreButton");
  // Learn More can neither take focus nor become the default, so pressing Enter never opens a
  // browser.
  mLearnMoreButton->setFocusPolicy(Qt::NoFocus);
  mLearnMoreButton->setAutoDefault(false);
  buttonsLayout->addWidget(mLearnMoreButton);
  buttonsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

  // The two answer buttons share one inner widget, so the spacer pushes them to the right as a
  // pair.
  mSwapButtonsWidget = new QWidget(mButtonsWidget);
  mSwapButtonsWidget->setObjectName("mSwapButtonsWidget");
  auto* swapLayout = new QHBoxLayout(mSwapButtonsWidget);
  swapLayout->setContentsMargins(0, 0, 0, 0);
  mDontParticipateButton = new QPushButton(mSwapButtonsWidget);
  mDontParticipateButton->setObjectName("mDontParticipateButton");
  mDontParticipateButton->setAutoDefault(false);
  mDontParticipateButton->setDefault(false);
  mParticipateButton = new QPushButton(mSwapButtonsWidget);
  mParticipateButton->setObjectName("mParticipateButton");
  // Participate is the only auto-default button, so Enter in the dialog presses it and accepts.
  mParticipateButton->setAutoDefault(true);
  swapLayout->addWidget(mDontParticipateButton);
  swapLayout->addWidget(mParticipateButton);
  buttonsLayout->addWidget(mSwapButtonsWidget);

  layout->addWidget(mThankYouLabel);
  layout->addWidget(mExplainationLabel);
  layout->addWidget(mButtonsWidget);

  setWindowTitle(tr("Help Improve Velm Products"));
  mThankYouLabel->setText(tr("Thank You for Helping to Improve Velm's Products"));
  mExplainationLabel->setText(
      tr("At Velm, we work hard to build the best products for our customers.  You can help us build better products "
         "by sharing anonymous data about how you use your software.  This helps us learn which features are "
         "important to you and how we can make your software easier to use.  No personal information is collected "
         "and you will not be contacted."));
  mLearnMoreButton->setText(tr("Learn More"));
  mDontParticipateButton->setText(tr("Don't Participate"));
  mParticipateButton->setText(tr("Participate"));

  connect(mParticipateButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(mDontParticipateButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(mLearnMoreButton, &QPushButton::clicked, this, &QueryImproveProductsDlg::learnMore);
}

QueryImproveProductsDlg::~QueryImproveProductsDlg() = default;

QUrl QueryImproveProductsDlg::learnMoreUrl() {
  // StrictMode turns a malformed translated text into an invalid URL, which learnMore then
  // refuses.
  return QUrl(tr("https://www.velm.com/privacy/analytics"), QUrl::StrictMode);
}

void QueryImproveProductsDlg::learnMore() {
  const QUrl url = learnMoreUrl();
  // The address comes from a translation: anything but a web page is not opened.
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
    // The refusal is only logged; the dialog stays open and the user still gets an answer button.
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  // Where no browser takes it, a box over the question shows the address.
  VelmWidgetsOpenWebPage(url.toString(), this, mLearnMoreButton->text());
}
