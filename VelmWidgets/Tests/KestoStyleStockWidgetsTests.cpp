// The style installed for the whole application, over the framework's widgets and Qt's
// stock ones: size hints that fit the font and the contents and do not follow the current
// height, a palette without Fusion's light defaults, an editable combo box's text and a
// line edit's panel painted once, a visible active menu item, a picture of every widget in
// every state for each shipped accent, and a picture of a message box (the application's
// icon, plain buttons), kept as test output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KestoButton.h"
#include "KestoCheckBox.h"
#include "KestoComboBox.h"
#include "KestoDoubleLineEdit.h"
#include "KestoLabel.h"
#include "KestoLabeledComboWidget.h"
#include "KestoLineEdit.h"
#include "KestoMessageBox.h"
#include "KestoSpinBox.h"
#include "KestoStyle.h"
#include "KestoStyleOptionLineEdit.h"
#include "KestoStyleTheme.h"
#include "KestoTabBar.h"
#include "KestoTextEdit.h"
#include "KestoToolButton.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_stock_widgets_tests {
namespace {

using VelmWidgetsTest::RenderWidget;

// Items for every combo box made here; "Two" is the longer one and is the text its Kind rows
// measure.
const QStringList kItems = {QStringLiteral("One"), QStringLiteral("Two")};

// One kind of widget: how to make it, the text it shows (its width bounds the hint) and
// whether it can be checked.
struct Kind {
  const char* name;
  // Returns a new widget with no parent; the caller owns it. A unique_ptr owns it in the hint
  // tests, and the sheet's grid does in Sheet.
  std::function<QWidget*()> make;
  QString text;
  // True for Qt's stock widgets; Sized counts every stock kind as sized from its contents.
  bool stock;
  int pieces = 1;  // separately padded parts of the text (tabs)
};

template <class T>
T* WithText(const QString& text) {
  // Works for any widget class with a default constructor and setText.
  auto* widget = new T();
  widget->setText(text);
  return widget;
}

// Returns the same pointer so it can wrap a new inside one expression. Editability is set before
// the items are added.
QComboBox* Combo(QComboBox* combo, bool editable) {
  combo->setEditable(editable);
  combo->addItems(kItems);
  return combo;
}

// Three tabs whose titles joined give the Kind text "FirstSecondThird", measured as three pieces.
QTabBar* Tabs(QTabBar* bar) {
  bar->addTab(QStringLiteral("First"));
  bar->addTab(QStringLiteral("Second"));
  bar->addTab(QStringLiteral("Third"));
  return bar;
}

const std::vector<Kind>& Kinds() {
  // Built once on first use. The order matters: the sheet test maps grid row r to Kinds()[r - 1].
  static const std::vector<Kind> kinds = {
      {"QSpinBox", [] { return new QSpinBox(); }, QStringLiteral("99"), true},
      {"QDoubleSpinBox", [] { return new QDoubleSpinBox(); }, QStringLiteral("99.99"), true},
      {"QComboBox", [] { return Combo(new QComboBox(), false); }, QStringLiteral("Two"), true},
      {"QComboBox editable", [] { return Combo(new QComboBox(), true); }, QStringLiteral("Two"), true},
      {"QLineEdit", [] { return new QLineEdit(QStringLiteral("Text")); }, QStringLiteral("Text"), true},
      {"QPushButton", [] { return new QPushButton(QStringLiteral("Push")); }, QStringLiteral("Push"), true},
      {"QCheckBox", [] { return new QCheckBox(QStringLiteral("Check")); }, QStringLiteral("Check"), true},
      {"QRadioButton", [] { return new QRadioButton(QStringLiteral("Radio")); }, QStringLiteral("Radio"), true},
      {"QSlider", [] { return new QSlider(Qt::Horizontal); }, QString(), true},
      {"QProgressBar",
       [] {
         auto* bar = new QProgressBar();
         bar->setValue(40);
         return bar;
       },
       QStringLiteral("100%"), true},
      {"QTabBar", [] { return Tabs(new QTabBar()); }, QStringLiteral("FirstSecondThird"), true, 3},
      {"QTextEdit", [] { return new QTextEdit(QStringLiteral("Text")); }, QString(), true},
      {"KestoButton", [] { return WithText<KestoButton>(QStringLiteral("Button")); }, QStringLiteral("Button"), false},
      {"KestoCheckBox", [] { return WithText<KestoCheckBox>(QStringLiteral("Check")); }, QStringLiteral("Check"),
       false},
      {"KestoComboBox", [] { return Combo(new KestoComboBox(), false); }, QStringLiteral("Two"), false},
      {"KestoComboBox editable", [] { return Combo(new KestoComboBox(), true); }, QStringLiteral("Two"), false},
      {"KestoLineEdit", [] { return WithText<KestoLineEdit>(QStringLiteral("Text")); }, QStringLiteral("Text"),
       false},
      {"KestoDoubleLineEdit", [] { return new KestoDoubleLineEdit(); }, QStringLiteral("0.00"), false},
      {"KestoSpinBox", [] { return new KestoSpinBox(); }, QStringLiteral("99"), false},
      {"KestoLabel", [] { return WithText<KestoLabel>(QStringLiteral("Label")); }, QStringLiteral("Label"), false},
      {"KestoTabBar", [] { return Tabs(new KestoTabBar()); }, QStringLiteral("FirstSecondThird"), false, 3},
      {"KestoTextEdit", [] { return new KestoTextEdit(); }, QString(), false},
      {"KestoToolButton", [] { return WithText<KestoToolButton>(QStringLiteral("Tool")); }, QStringLiteral("Tool"),
       false},
      {"KestoLabeledComboWidget", [] { return new KestoLabeledComboWidget(); }, QString(), false},
  };
  return kinds;
}

// Accent names passed to loadConfig with the "base" theme; each also names one output picture.
const char* const kAccents[] = {"blue", "purple", "green", "orange", "red"};

// The style installed for the whole application with a theme, and the previous one back.
class StockWidgetsUnderTheStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmWidgetsTest::App();
    // The previous style's name is kept so TearDown can recreate that style through QStyleFactory.
    fPrevious = QApplication::style()->name();
    Install("blue");
  }
  void TearDown() override {
    // The blue theme is reloaded first, so later tests start from the same theme SetUp installs.
    KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue"));
    QApplication::setStyle(QStyleFactory::create(fPrevious));
  }
  static void Install(const char* accent) {
    // The theme is loaded before the style is built, and a failed load stops the test.
    ASSERT_TRUE(KestoStyleTheme::loadConfig(QStringLiteral("base"), QString::fromLatin1(accent)));
    // QApplication takes ownership of the style passed to setStyle, so each Install builds a fresh
    // one.
    QApplication::setStyle(new KestoStyle);  // takes the theme as it is now
  }

  QString fPrevious;
};

// The widest a widget's hint may be: its text with room for frames, arrows and rounded
// ends; widgets without text keep Qt's own default width.
int WidthBound(const Kind& kind, const QWidget& widget) {
  const QFontMetrics metrics(widget.font());
  // Widgets without text are only bounded by 300 pixels.
  if (kind.text.isEmpty()) return 300;
  // Each piece allows six font lines plus 20 pixels. With a 16-pixel line, "Two" may be 116 pixels
  // wider than its advance, while the three-piece tab bars get 348 extra.
  return metrics.horizontalAdvance(kind.text) + kind.pieces * (6 * metrics.height() + 20);
}

// The widgets whose hints the style computes from their contents: the stock ones, and the
// framework's spin and combo boxes.
bool Sized(const Kind& kind) {
  // The name match covers both kinds of QComboBox and QSpinBox, KestoComboBox, and KestoSpinBox.
  // KestoLabeledComboWidget and KestoDoubleLineEdit do not contain either word, so they are
  // skipped.
  const std::string name = kind.name;
  return kind.stock || name.find("SpinBox") != std::string::npos || name.find("ComboBox") != std::string::npos;
}

TEST_F(StockWidgetsUnderTheStyle, HintsFitTheFontLineAndTheContents) {
  for (const Kind& kind : Kinds()) {
    if (!Sized(kind)) continue;
    SCOPED_TRACE(kind.name);
    std::unique_ptr<QWidget> widget(kind.make());
    // Polishing first applies the style's settings before the hint is read.
    widget->ensurePolished();
    const QSize hint = widget->sizeHint();
    EXPECT_GE(hint.height(), QFontMetrics(widget->font()).height()) << hint.width() << "x" << hint.height();
    EXPECT_LE(hint.width(), WidthBound(kind, *widget)) << hint.width() << "x" << hint.height();
  }
}

TEST_F(StockWidgetsUnderTheStyle, SpinAndComboHintsDoNotFollowTheCurrentHeight) {
  for (const Kind& kind : Kinds()) {
    const std::string name = kind.name;
    if (name.find("SpinBox") == std::string::npos && name.find("ComboBox") == std::string::npos) continue;
    SCOPED_TRACE(kind.name);
    std::unique_ptr<QWidget> widget(kind.make());
    // The widget starts at an odd 40x12 before the hints are recorded. Every later size, including
    // the hint itself, must give back the same two hints.
    widget->resize(40, 12);
    const QSize hint = widget->sizeHint(), minimum = widget->minimumSizeHint();
    for (const QSize size : {QSize(600, 480), QSize(90, 300), QSize(hint.width(), hint.height())}) {
      widget->resize(size);
      EXPECT_EQ(widget->sizeHint(), hint) << size.width() << "x" << size.height();
      EXPECT_EQ(widget->minimumSizeHint(), minimum) << size.width() << "x" << size.height();
    }
  }
}

TEST_F(StockWidgetsUnderTheStyle, PaletteLeavesNoneOfFusionsLightDefaults) {
  const QPalette palette = QApplication::palette();
  const KestoStyleTheme& theme = KestoStyleTheme::instance();
  // Each role in each group must equal the theme colour, and must also differ from every Fusion
  // light colour. So a theme colour that happened to equal one of those would fail too.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const struct {
      QPalette::ColorRole role;
      QColor expected;
    } roles[] = {
        {QPalette::Light, theme.buttonBackgroundColor(group)},
        {QPalette::Midlight, theme.buttonBackgroundColor(group)},
        {QPalette::AlternateBase, theme.buttonBackgroundColor(group)},
        {QPalette::ToolTipBase, theme.windowBackgroundColor(group)},
        {QPalette::ToolTipText, theme.windowTextColor(group)},
        {QPalette::Link, theme.accentColor(group)},
        {QPalette::LinkVisited, theme.accentColor(group)},
    };
    for (const auto& r : roles) {
      // Group and role are printed as numbers, naming the failing pair.
      SCOPED_TRACE(std::to_string(group) + "/" + std::to_string(r.role));
      EXPECT_EQ(palette.color(group, r.role), r.expected);
      for (const char* fusionLight : {"#ffffff", "#f7f7f7", "#ffffdc", "#0000ff"})
        EXPECT_NE(palette.color(group, r.role), QColor(QString::fromLatin1(fusionLight)));
    }
  }
}

// Pixels of the label text's colour drawn by the combo box itself (children left out).
int TextPixels(QComboBox& combo) {
  // At least 160 wide, so the text field below is not empty.
  combo.resize(combo.sizeHint().expandedTo(QSize(160, 0)));
  QImage image(combo.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Empty render flags leave out both the window background and the children, so an editable box's
  // line-edit child does not count.
  combo.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  const QColor text = combo.palette().color(QPalette::ButtonText);
  // The field is inset by half the height on the left, and by half the height plus 28 on the
  // right. For a 160x28 box it spans x 14 to 117 and y 2 to 25.
  const QRect field = combo.rect().adjusted(combo.height() / 2, 2, -combo.height() / 2 - 28, -2);
  int count = 0;
  for (int y = field.top(); y <= field.bottom(); ++y)
    for (int x = field.left(); x <= field.right(); ++x) {
      const QColor got = image.pixelColor(x, y);
      // A pixel counts when it is more than faintly opaque and each channel is within 40 of
      // ButtonText.
      if (got.alpha() > 96 && std::abs(got.red() - text.red()) <= 40 && std::abs(got.green() - text.green()) <= 40 &&
          std::abs(got.blue() - text.blue()) <= 40)
        ++count;
    }
  return count;
}

TEST_F(StockWidgetsUnderTheStyle, EditableComboBoxLeavesItsTextToTheEditor) {
  for (const bool kesto : {false, true}) {
    SCOPED_TRACE(kesto ? "KestoComboBox" : "QComboBox");
    std::unique_ptr<QComboBox> shown(Combo(kesto ? new KestoComboBox() : new QComboBox(), false));
    std::unique_ptr<QComboBox> editable(Combo(kesto ? new KestoComboBox() : new QComboBox(), true));
    // The text matches no item, so the non-editable box keeps showing "One", which is still label
    // text to count.
    shown->setCurrentText(QStringLiteral("Editable table"));
    editable->setEditText(QStringLiteral("Editable table"));
    EXPECT_GT(TextPixels(*shown), 0) << "a combo box draws its label";
    EXPECT_EQ(TextPixels(*editable), 0) << "the editor, not the combo box, shows the text";
  }
}

TEST_F(StockWidgetsUnderTheStyle, LineEditPanelIsPaintedOnceInEveryState) {
  for (const bool hovered : {false, true}) {
    SCOPED_TRACE(hovered ? "hovered" : "normal");
    // The edit's text is empty, so any difference from the lone panel must come from the panel
    // being drawn again or drawn differently.
    KestoLineEdit edit;
    edit.setBorderStyle(KestoLineEditBase::BorderStandard);
    edit.resize(160, 28);
    edit.setAttribute(Qt::WA_UnderMouse, hovered);
    const QImage widget = RenderWidget(edit);
    // The panel as the widget asks for it, alone.
    KestoStyleOptionLineEdit option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.borderStyle = KestoLineEditBase::BorderStandard;
    // The lineWidth is taken from the style's own frame-width metric rather than a fixed number.
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    QImage panel(edit.size(), QImage::Format_ARGB32_Premultiplied);
    panel.fill(Qt::transparent);
    {
      QPainter painter(&panel);
      edit.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &edit);
    }
    // Outside the text (empty here), the widget shows exactly that panel.
    EXPECT_EQ(widget, panel);
  }
}

TEST_F(StockWidgetsUnderTheStyle, ActiveMenuItemIsHighlighted) {
  QMenu menu;
  QAction* first = menu.addAction(QStringLiteral("First"));
  QAction* second = menu.addAction(QStringLiteral("Second"));
  menu.addAction(QStringLiteral("Third"));
  menu.ensurePolished();
  menu.resize(menu.sizeHint());
  // The second action is made active. Its sample is 4 pixels in from the left at its vertical
  // centre, compared with the same point on the first item.
  menu.setActiveAction(second);
  const QImage image = RenderWidget(menu);
  const QRect active = menu.actionGeometry(second), other = menu.actionGeometry(first);
  const QPoint at(active.left() + 4, active.center().y()), elsewhere(other.left() + 4, other.center().y());
  EXPECT_NE(image.pixelColor(at), image.pixelColor(elsewhere));
}

// Every widget kind in the normal, disabled, focused and checked states, one row each.
std::unique_ptr<QWidget> Sheet(std::vector<QWidget*>* focused) {
  // Row 0 holds the state headers and column 0 the kind names. Kind i sits in row i + 1, with
  // columns 1 to 4 for normal, disabled, focused and checked. Focused widgets are only collected
  // here; they get focus once the sheet is shown. Only buttons can be checked, so other kinds look
  // normal in column 3. The grid's parent owns every widget.
  auto sheet = std::make_unique<QWidget>();
  auto* grid = new QGridLayout(sheet.get());
  const char* const states[] = {"normal", "disabled", "focused", "checked"};
  for (int column = 0; column < 4; ++column)
    grid->addWidget(new QLabel(QString::fromLatin1(states[column])), 0, column + 1);
  int row = 1;
  for (const Kind& kind : Kinds()) {
    grid->addWidget(new QLabel(QString::fromLatin1(kind.name)), row, 0);
    for (int column = 0; column < 4; ++column) {
      QWidget* widget = kind.make();
      if (column == 1) widget->setEnabled(false);
      if (column == 2) focused->push_back(widget);
      if (column == 3) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
          button->setCheckable(true);
          button->setChecked(true);
        }
      }
      grid->addWidget(widget, row, column + 1);
    }
    ++row;
  }
  return sheet;
}

QString OutputFolder() {
  // VELM_WIDGETS_TEST_OUTPUT comes from the build. mkpath creates the folder if needed, so the
  // saves below have somewhere to go.
  const QString folder = QStringLiteral(VELM_WIDGETS_TEST_OUTPUT);
  QDir().mkpath(folder);
  return folder;
}

TEST_F(StockWidgetsUnderTheStyle, EveryWidgetInEveryStateForEachAccent) {
  for (const char* accent : kAccents) {
    SCOPED_TRACE(accent);
    // Each accent installs a new style, so every sheet is built and polished under that accent.
    Install(accent);
    std::vector<QWidget*> focused;
    std::unique_ptr<QWidget> sheet = Sheet(&focused);
    sheet->show();
    QApplication::setActiveWindow(sheet.get());
    sheet->resize(sheet->sizeHint());
    // Geometry: nothing squashed below a line of its font, nothing stretched by its hint.
    auto* grid = static_cast<QGridLayout*>(sheet->layout());
    // rowCount includes the header row, hence the shift by one.
    for (int row = 1; row < grid->rowCount(); ++row) {
      const Kind& kind = Kinds()[static_cast<size_t>(row - 1)];
      for (int column = 1; column <= 4; ++column) {
        QWidget* widget = grid->itemAtPosition(row, column)->widget();
        SCOPED_TRACE(std::string(kind.name) + " column " + std::to_string(column));
        if (!Sized(kind)) continue;
        EXPECT_GE(widget->height(), QFontMetrics(widget->font()).height());
        EXPECT_LE(widget->sizeHint().width(), WidthBound(kind, *widget));
      }
    }
    // Focus is given after the sheet is shown and active, with events processed after each widget.
    for (QWidget* widget : focused) {
      widget->setFocus(Qt::OtherFocusReason);
      QApplication::processEvents();
    }
    const QImage picture = sheet->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(OutputFolder() + QStringLiteral("/widgets-%1.png").arg(QString::fromLatin1(accent))));

    // Pixels: a stock tab bar shows no white (no notch or light outline between tabs).
    for (int column = 1; column <= 4; ++column) {
      for (int row = 1; row < grid->rowCount(); ++row) {
        QWidget* widget = grid->itemAtPosition(row, column)->widget();
        if (qobject_cast<QTabBar*>(widget) == nullptr) continue;
        const QImage tabs = RenderWidget(*widget);
        int white = 0;
        for (int y = 0; y < tabs.height(); ++y)
          for (int x = 0; x < tabs.width(); ++x) white += tabs.pixel(x, y) == qRgba(255, 255, 255, 255) ? 1 : 0;
        EXPECT_EQ(white, 0) << Kinds()[static_cast<size_t>(row - 1)].name << " column " << column;
      }
    }
    // A stock spin box shows its arrows.
    for (const char* name : {"QSpinBox", "QDoubleSpinBox"}) {
      for (int row = 1; row < grid->rowCount(); ++row) {
        if (std::string(Kinds()[static_cast<size_t>(row - 1)].name) != name) continue;
        auto* spin = static_cast<QAbstractSpinBox*>(grid->itemAtPosition(row, 1)->widget());
        // This option is built by hand just to ask the style where each arrow sits in the column-1
        // widget.
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.rect = spin->rect();
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        const QImage image = RenderWidget(*spin);
        for (const QStyle::SubControl part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
          const QRect arrow = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, part, spin);
          // Each arrow's rectangle must hold the Text colour within a tolerance of 40.
          EXPECT_TRUE(VelmWidgetsTest::AreaHasRgb(image, arrow, spin->palette().color(QPalette::Text), 40))
              << name << " " << int(part);
        }
      }
    }
    // Every widget paints something.
    for (int row = 1; row < grid->rowCount(); ++row) {
      // Checked on the normal column only; the painted bounds must be a valid rectangle.
      QWidget* widget = grid->itemAtPosition(row, 1)->widget();
      EXPECT_TRUE(VelmWidgetsTest::PaintedBounds(widget->grab().toImage()).isValid())
          << Kinds()[static_cast<size_t>(row - 1)].name;
    }
  }
}

TEST_F(StockWidgetsUnderTheStyle, MessageBoxShowsTheApplicationIconAndPlainButtons) {
  const QIcon previous = QApplication::windowIcon();
  const QColor mark(200, 30, 160);
  // A 128-pixel solid icon in an unusual colour, so its pixels can be found in the grab.
  QPixmap icon(128, 128);
  icon.fill(mark);
  QApplication::setWindowIcon(QIcon(icon));
  // On a desktop whose theme puts icons on dialog buttons.
  static_cast<KestoStyle*>(QApplication::style())->setBaseStyle(new VelmWidgetsTest::DesktopWithDialogButtonIcons());
  {
    KestoMessageBox box(QStringLiteral("Confirm Sign-Out"), QStringLiteral("Are You Sure You Want to Sign-Out?"),
                        QMessageBox::Ok | QMessageBox::Cancel, nullptr, false);
    box.setWindowModality(Qt::NonModal);  // shown, not run
    box.show();
    QApplication::processEvents();
    const QImage picture = box.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(OutputFolder() + QStringLiteral("/messagebox-blue.png")));

    // The icon column holds the application's icon, not an empty space.
    auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    ASSERT_NE(iconLabel, nullptr);
    ASSERT_TRUE(iconLabel->isVisible());
    const QRect iconArea(iconLabel->mapTo(&box, QPoint(0, 0)), iconLabel->size());
    const qreal ratio = picture.devicePixelRatio();
    // The grab is in device pixels. At ratio 2, a 64x64 label at (10,20) becomes the area at
    // (40,20) with size 128x128, because each coordinate is doubled.
    const QRect pixels(iconArea.topLeft() * ratio, iconArea.size() * ratio);
    EXPECT_TRUE(VelmWidgetsTest::AreaHasRgb(picture, pixels, mark)) << "no application icon in the box";

    // The dialog buttons carry their text only.
    const QList<QAbstractButton*> buttons = box.buttons();
    ASSERT_EQ(buttons.size(), 2);
    for (const QAbstractButton* button : buttons) {
      EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
    box.hide();
  }
  // Restored after the box is gone, so later tests see the icon they had before.
  QApplication::setWindowIcon(previous);
}

}  // namespace
}  // namespace kesto_style_stock_widgets_tests
