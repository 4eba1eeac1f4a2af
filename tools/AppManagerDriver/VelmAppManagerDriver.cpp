// Runs the real application manager (AMApplication::run) and drives its widgets by their
// object names on request, for the end-to-end and launch tests and for scripts/screenshots.
//
// Control channel: standard input and output carry one JSON object per line. The driver
// prints {"ready": true} first; each command line is answered by one line once its
// condition holds ({"ok": true, ...}), once it can no longer hold (install: the row shows
// that the installation failed; {"ok": false, "error": ..., "message": the row's error
// line, "reason": its tooltip as drawn}) or once its time limit has passed ({"ok": false, "error":
// ...}). Commands run one at a time, on the GUI thread, also while a modal dialog runs.
// What the application itself prints goes to standard error.
//
// Environment: VELM_DRIVER_ROUTE_TABLE names a route-table file that decides whether the
// network is reachable (the tests write it); VELM_DRIVER_SHIFT=1 holds Shift at launch;
// VELM_DRIVER_TRAY=1 makes the window behave as with a tray host (the offscreen platform
// has none); VELM_DRIVER_NO_BROWSER=1 makes every web page fail to open, as on a machine
// without a browser; VELM_DRIVER_PING_MS=n pings the GUI thread every n ms from the start,
// and the command "stalls" answers the longest wait of a ping since the last "stalls" and
// the longest time the GUI thread ran while one waited (the figures of GUI stalls); VELM_DRIVER_NOTES_HOLD_MS=n holds every read of release notes n ms
// before it begins (a read still running at Refresh and Exit); VELM_DRIVER_SCAN_HOLD_MS=n
// holds the installed scan n ms before each product (a slow "Checking Installed"; with
// VELM_DRIVER_SCAN_HOLD_FILE only while that file exists, after creating "<file>.reached");
// VELM_DRIVER_GO_HOLD_MS=n holds every installer's start at its go, its marker in place, n ms
// or until the install thread stops (with VELM_DRIVER_GO_HOLD_FILE only while that file exists);
// VELM_DRIVER_ICON_DECODER names the program that decodes icons in place of the one beside the
// driver (a decoder that cannot run, or one run under other conditions). VELM_DRIVER_ICON_CLOCK_AHEAD_S=n
// sets the icon cache's clock n seconds ahead (refusals aged). As the program, a second start
// in the session shows the first and ends.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSystemTrayIcon>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "AMApplication.h"
#include "AMAvailableDesktopEntry.h"
#include "AMCloudAPI.h"
#include "AMContentsListModel.h"
#include "AMContentsListWidget.h"
#include "AMDownloadMgr.h"
#include "AMEulaDlg.h"
#include "AMIconCache.h"
#include "AMIconDecoder.h"
#include "AMInstallAppEntry.h"
#include "AMInstallMgr.h"
#include "AMInstalled.h"
#include "AMInstalledModel.h"
#include "AMMainWindow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMSignInDlg.h"
#include "AMUpdateEntry.h"
#include "AMUtils.h"
#include "AMWindowCloseFilter.h"
#include "KestoButton.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoProgressMgr.h"
#include "VelmDpiUtils.h"
#include "VelmNotesReader.h"
#include "VelmQuitEvent.h"
#include "VelmReachabilityMonitor.h"
#include "VelmWidgetUtils.h"

// The platform's own input path (QtGui exports it for input simulation): the event goes
// through the shortcuts and the modal blocking as one from the window system does.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autorepeat = false, ushort count = 1);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers modifiers = Qt::NoModifier, int timestamp = 0);

// fontconfig keeps blocks of its parsed configuration unreachable once the font database
// has started, as in the test programs; OpenSSL keeps the error state of the pool threads
// that are still alive when a signal ends the process. LeakSanitizer ignores both.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcrypto.so\n"; }

namespace {

constexpr int kPollMs = 50;
constexpr int kPressAgainMs = 3000;
constexpr int kDefaultLimitMs = 90000;  // generous for sanitizers on two cores

int sControlOut = -1;
int sOverlayChecks = 0;

// Whether a hold named by a file goes on: none named, or the file still there.
bool HoldFileStays(const QByteArray& file) { return file.isEmpty() || ::access(file.constData(), F_OK) == 0; }

void WriteLine(const QJsonObject& object) {
  QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
  line.append('\n');
  const char* data = line.constData();
  qsizetype left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(sControlOut, data, static_cast<size_t>(left));
    if (written <= 0) return;
    data += written;
    left -= written;
  }
}

// The first visible widget of that class and object name, in any top-level window.
template <class T>
T* FindVisible(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* self = qobject_cast<T*>(top); self && top->objectName() == name) return self;
    for (T* child : top->findChildren<T*>(name)) {
      if (child->isVisible()) return child;
    }
  }
  return nullptr;
}

void Click(QAbstractButton* button) { QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection); }

AMMainWindow* Window() {
  auto* app = qobject_cast<AMApplication*>(QCoreApplication::instance());
  return app ? app->mainWindow() : nullptr;
}

AMContentsListWidget* Contents() {
  AMMainWindow* window = Window();
  return window ? window->findChild<AMContentsListWidget*>(QStringLiteral("mContents")) : nullptr;
}

// The row widgets of one class in the contents list.
template <class Row>
QList<Row*> Rows() {
  QList<Row*> rows;
  if (AMContentsListWidget* list = Contents()) {
    for (int i = 0; i < list->count(); ++i) {
      if (auto* row = qobject_cast<Row*>(list->itemWidget(list->item(i)))) rows.append(row);
    }
  }
  return rows;
}

// A catalogue entry's record, copied under the entry's lock.
VelmAppMgrAPI::t_Product Record(const AMProduct* entry) {
  return entry->productRecord();
}

AMAvailableDesktopEntry* AvailableRow(const QString& name) {
  for (AMAvailableDesktopEntry* row : Rows<AMAvailableDesktopEntry>()) {
    if (row->entry() && Record(row->entry()).name == name) return row;
  }
  return nullptr;
}

AMInstallAppEntry* InstalledRow(const QString& name) {
  for (AMInstallAppEntry* row : Rows<AMInstallAppEntry>()) {
    if (row->record() && row->record()->name == name) return row;
  }
  return nullptr;
}

AMUpdateEntry* UpdateRow(const QString& name) {
  for (AMUpdateEntry* row : Rows<AMUpdateEntry>()) {
    if (row->entry() && Record(row->entry()).name == name) return row;
  }
  return nullptr;
}

// The installed record of that name; build -1 when there is none (or it is no longer installed).
int InstalledBuild(const QString& name) {
  int build = -1;
  for (const CoreRef<AMInstalled>& entry : AMInstalledModel::sharedInstance()->getAllCopy()) {
    if (entry->name == name && !entry->gone) build = entry->build;
  }
  return build;
}

int CatalogueBuild(const QString& name) {
  int build = -1;
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy()) {
    const VelmAppMgrAPI::t_Product record = Record(entry.get());
    if (record.name == name) build = AMProductModel::getBuildFromProduct(record);
  }
  return build;
}

// The install manager's record of the catalogue entry of that name: its state (0 for none),
// error and reason, and whether the record or an installer an earlier run left is under way.
QJsonObject EngineState(const QString& name) {
  QJsonObject out{{"state", 0}, {"error", 0}, {"reason", QString()}};
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy()) {
    if (Record(entry.get()).name != name) continue;
    AMInstallMgr::InstallState state{};
    double progress = 0;
    int error = 0;
    if (!AMInstallMgr::sharedInstance()->getProgress(entry.get(), state, progress, error)) continue;
    out[QStringLiteral("state")] = static_cast<int>(state);
    out[QStringLiteral("error")] = error;
    out[QStringLiteral("reason")] = AMInstallMgr::sharedInstance()->failureReason(entry.get()).words(false);
  }
  // A record ends its work in a finished state; an installer that has ended, not yet judged,
  // is no work the Exit question names, but its record is still under way.
  const int state = out.value(QStringLiteral("state")).toInt();
  bool underWay = state >= AMInstallMgr::kInstallStart && state <= AMInstallMgr::kInstallCleanup;
  for (const AMInstallMgr::Work& work : AMInstallMgr::sharedInstance()->workUnderWay()) underWay |= work.name == name;
  out[QStringLiteral("underWay")] = underWay;
  out[QStringLiteral("installed")] = InstalledBuild(name);
  out[QStringLiteral("scans")] = AMInstalledModel::sharedInstance()->scans();
  return out;
}

// The install manager's error for that product when its installation has failed; 0 while
// it has not (or there is no such product).
int InstallFailure(const QString& name) {
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy()) {
    if (Record(entry.get()).name != name) continue;
    AMInstallMgr::InstallState state{};
    double progress = 0;
    int error = 0;
    if (AMInstallMgr::sharedInstance()->getProgress(entry.get(), state, progress, error) &&
        state == AMInstallMgr::kInstallFailed)
      return error != 0 ? error : -1;
  }
  return 0;
}

// The first child of the row of that class with one of the names.
template <class T>
T* RowChild(QWidget* row, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (T* found = row->findChild<T*>(QString::fromLatin1(name))) return found;
  }
  return nullptr;
}

// What a label, tooltip or box of that text format draws, as plain text: rich text (given
// so, or taken for it) without its markup.
QString ShownText(const QString& text, Qt::TextFormat format) {
  const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
  return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// What a person reads on one row of the contents list: the name, the button's text and
// whether it can be pressed, the message under it (and whether the list gives it room to
// be seen whole), and whether the icon shows a picture (and any text in its place).
QJsonObject RowLook(QListWidget* list, QListWidgetItem* item) {
  QJsonObject look;
  QWidget* row = list->itemWidget(item);
  if (!row) return look;
  if (const QLabel* name = RowChild<QLabel>(row, {"mNameLabel", "mTitle"}))
    look[QStringLiteral("name")] = ShownText(name->text(), name->textFormat());
  if (const QAbstractButton* button = RowChild<QAbstractButton>(row, {"mButton", "mOpenBtn"})) {
    look[QStringLiteral("button")] = button->text();
    look[QStringLiteral("enabled")] = button->isEnabled();
  }
  if (const QLabel* message = RowChild<QLabel>(row, {"mMessage"})) {
    const bool shown = !message->isHidden() && !message->text().isEmpty();
    const QRect where(message->mapTo(list->viewport(), QPoint(0, 0)), message->size());
    look[QStringLiteral("message")] = shown ? ShownText(message->text(), message->textFormat()) : QString();
    look[QStringLiteral("reason")] = shown ? ShownText(message->toolTip(), Qt::AutoText) : QString();
    // A wrapped message needs the lines of its own width (its size hint assumes a narrow one).
    const int needed = message->wordWrap() ? message->heightForWidth(message->width()) : message->sizeHint().height();
    look[QStringLiteral("messageReadable")] =
        shown && list->visualItemRect(item).contains(where) && where.height() >= needed;
    // Where a pointer rests on the message to see its tooltip, in screen coordinates.
    const QPoint middle = message->mapToGlobal(message->rect().center());
    if (shown) look[QStringLiteral("messageAt")] = QJsonArray{middle.x(), middle.y()};
  }
  if (const QLabel* icon = RowChild<QLabel>(row, {"mIcon"})) {
    look[QStringLiteral("icon")] = !icon->pixmap().isNull();
    look[QStringLiteral("iconText")] = icon->text();
  }
  return look;
}

QJsonArray MenuTitles(const char* name) {
  QJsonArray titles;
  AMMainWindow* window = Window();
  QMenu* menu = window ? window->findChild<QMenu*>(QString::fromLatin1(name)) : nullptr;
  if (menu) {
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) titles.append(action->text());
    }
  }
  return titles;
}

QJsonObject State() {
  QJsonObject state;
  AMMainWindow* window = Window();
  auto* app = qobject_cast<AMApplication*>(QCoreApplication::instance());
  state[QStringLiteral("window")] = window != nullptr;
  if (!window) return state;
  state[QStringLiteral("section")] = window->section();
  state[QStringLiteral("overlay")] = window->overlayMessage();
  state[QStringLiteral("title")] = window->windowTitle();
  state[QStringLiteral("visible")] = window->isVisible() && !window->isMinimized();
  state[QStringLiteral("minimized")] = window->isVisible() && window->isMinimized();
  // How often the window has checked the catalogue's load for its overlay.
  state[QStringLiteral("overlayChecks")] = sOverlayChecks;
  state[QStringLiteral("overlayChecking")] = window->updateTimer().isActive();
  state[QStringLiteral("quitting")] = window->quitting();
  state[QStringLiteral("translators")] = app ? app->installedTranslatorCount() : 0;
  state[QStringLiteral("fileMenu")] = MenuTitles("mFileMenu");
  state[QStringLiteral("editMenu")] = MenuTitles("mEditMenu");
  state[QStringLiteral("trayNotify")] = window->trayShowsNotify();
  state[QStringLiteral("installed")] = AMInstalledModel::sharedInstance()->count();
  state[QStringLiteral("catalogue")] = static_cast<int>(AMProductModel::sharedInstance()->productsCopy().size());
  state[QStringLiteral("catalogueLoaded")] = AMProductModel::sharedInstance()->loaded();
  state[QStringLiteral("bringToFrontTimer")] = window->bringToFrontTimer().isActive();
  state[QStringLiteral("signInDialog")] = FindVisible<AMSignInDlg>(QStringLiteral("AMSignInDlg")) != nullptr;
  state[QStringLiteral("eulaDialog")] = FindVisible<AMEulaDlg>(QStringLiteral("AMEulaDlg")) != nullptr;
  QWidget* modal = QApplication::activeModalWidget();
  state[QStringLiteral("modal")] = modal ? modal->objectName() + u' ' + modal->windowTitle() : QString();
  state[QStringLiteral("modalOpacity")] = modal ? modal->windowOpacity() : 0.0;  // a progress dialog's first 2 s: 0
  // A run of the progress manager (the installed scan, a sign-out), its dialog shown or not yet.
  state[QStringLiteral("progressRunning")] = KestoProgressMgr::sharedInstance()->progressRunning();
  int boxes = 0;  // message boxes showing, one over another
  for (QWidget* widget : QApplication::topLevelWidgets())
    boxes += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
  state[QStringLiteral("messageBoxes")] = boxes;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    state[QStringLiteral("modalText")] = box->text();
    state[QStringLiteral("modalTextShown")] = ShownText(box->text(), box->textFormat());
    state[QStringLiteral("modalInformative")] = box->informativeText();
    const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    state[QStringLiteral("modalInformativeSelectable")] =
        informative && informative->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
  }
  // Where the window and the sign-in show, and the screen's room, as [x, y, width, height].
  auto place = [](const QRect& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; };
  state[QStringLiteral("windowGeometry")] = place(window->geometry());
  if (const AMSignInDlg* signIn = FindVisible<AMSignInDlg>(QStringLiteral("AMSignInDlg"))) {
    state[QStringLiteral("signInGeometry")] = place(signIn->geometry());
    state[QStringLiteral("signInTitle")] = signIn->windowTitle();
  }
  if (const AMEulaDlg* eula = FindVisible<AMEulaDlg>(QStringLiteral("AMEulaDlg")))
    state[QStringLiteral("eulaGeometry")] = place(eula->geometry());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    state[QStringLiteral("screenGeometry")] = place(screen->availableGeometry());
  state[QStringLiteral("consentDialog")] = FindVisible<QWidget>(QStringLiteral("QueryImproveProductsDlg")) != nullptr;
  // The fonts that draw what the application's font cannot (Japanese, Korean, Chinese).
  state[QStringLiteral("fontSubstitutes")] = QJsonArray::fromStringList(QFont::substitutes(KestoFont::getFontFamily()));
  // The Refresh button's text and the room its rounded ends leave for it.
  if (const auto* refresh = window->findChild<QAbstractButton*>(QStringLiteral("mRefreshBtn"))) {
    state[QStringLiteral("refreshTextWidth")] = refresh->fontMetrics().horizontalAdvance(refresh->text());
    state[QStringLiteral("refreshTextRoom")] = refresh->width() - refresh->height();
  }
  return state;
}

// -- what a user can read --------------------------------------------------------------

// Whether the text begins with the name of a product of the catalogue or of Installed.
bool NamesProduct(const QString& text) {
  if (text.startsWith(QLatin1String("Velm Application Manager"))) return true;
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy()) {
    const QString product = Record(entry.get()).name;
    if (!product.isEmpty() && text.startsWith(product)) return true;
  }
  for (const CoreRef<AMInstalled>& entry : AMInstalledModel::sharedInstance()->getAllCopy())
    if (!entry->name.isEmpty() && text.startsWith(entry->name)) return true;
  return false;
}

// One text as shown: where, the text (rich text also as plain text), whether its widget
// cuts it off, the characters the widget's font cannot draw, and whether it names a product.
void AddText(QJsonArray& texts, const QWidget* widget, const QString& where, const QString& text, bool cut) {
  if (text.trimmed().isEmpty()) return;
  const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  const QFontMetrics metrics(widget->font());
  QString missing;
  for (const char32_t c : plain.toUcs4()) {
    if (c < 0x20 || QChar::isSpace(c) || c == 0x2029 || c == 0xfffc) continue;
    if (!metrics.inFontUcs4(c)) missing += QString::fromUcs4(&c, 1);
  }
  texts.append(QJsonObject{{QStringLiteral("where"), where},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("plain"), plain},
                           {QStringLiteral("cut"), cut},
                           {QStringLiteral("missing"), missing},
                           {QStringLiteral("product"), NamesProduct(plain)}});
}

void AddMenuTexts(QJsonArray& texts, const QMenu* menu, const QString& where) {
  AddText(texts, menu, where, menu->title(), false);
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    if (action->menu()) {
      AddMenuTexts(texts, action->menu(), where + u'/' + action->menu()->objectName());
    } else {
      AddText(texts, menu, where, action->text(), false);
    }
  }
}

// The texts of one widget; a label or button is cut when its width (a word-wrapped label:
// its height) is less than its text needs (a styled button: between its rounded ends).
void AddWidgetTexts(QJsonArray& texts, const QWidget* widget) {
  const QString where = QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
  AddText(texts, widget, where + QStringLiteral(" tooltip"), widget->toolTip(), false);
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                       : label->minimumSizeHint().width() > label->width();
    AddText(texts, widget, where, label->text(), cut);
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    bool cut = false;
    if (const auto* styled = qobject_cast<const KestoButton*>(widget)) {
      cut = styled->widthForText(styled->height()) > styled->width();
    } else if (qobject_cast<const QPushButton*>(widget) || qobject_cast<const QCheckBox*>(widget)) {
      cut = button->sizeHint().width() > button->width();
    }
    AddText(texts, widget, where, button->text(), cut);
  } else if (const auto* document = qobject_cast<const QTextEdit*>(widget)) {
    AddText(texts, widget, where, document->toPlainText(), false);
  } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
    if (edit->text().isEmpty()) {
      // The text area as the style lays it out, less the edit's margins and its own 2 pixels
      // on each side.
      QStyleOptionFrame option;
      option.initFrom(edit);
      option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
      const QMargins margins = edit->textMargins();
      const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
                       margins.left() - margins.right() - 4;
      const bool cut = edit->fontMetrics().horizontalAdvance(edit->placeholderText()) > room;
      AddText(texts, widget, where + QStringLiteral(" placeholder"), edit->placeholderText(), cut);
    }
  } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
    for (int i = 0; i < list->count(); ++i) {
      const QListWidgetItem* item = list->item(i);
      const int room = list->visualItemRect(item).width();
      AddText(texts, widget, where, item->text(), list->fontMetrics().horizontalAdvance(item->text()) > room);
    }
  } else if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
    AddMenuTexts(texts, menu, where);
  }
}

// Every text a user can read now: the shown windows (titles, labels, buttons, list items,
// text areas, empty fields' placeholders, tool tips, open menus), the menu bar's menus and the tray's.
QJsonArray VisibleTexts() {
  QJsonArray texts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    AddText(texts, top, QStringLiteral("title"), top->windowTitle(), false);
    AddWidgetTexts(texts, top);
    for (const QWidget* child : top->findChildren<QWidget*>()) {
      if (child->isVisible()) AddWidgetTexts(texts, child);
    }
  }
  if (AMMainWindow* window = Window()) {
    if (const QMenuBar* bar = window->menuBar()) {
      for (const QAction* action : bar->actions())
        if (action->menu()) AddMenuTexts(texts, action->menu(), QStringLiteral("menu bar"));
    }
    if (const QSystemTrayIcon* tray = window->trayIcon()) {
      AddText(texts, window, QStringLiteral("tray tooltip"), tray->toolTip(), false);
      if (tray->contextMenu()) AddMenuTexts(texts, tray->contextMenu(), QStringLiteral("tray menu"));
    }
  }
  return texts;
}

// Pings the GUI thread every interval from a thread of its own; each ping, queued to the
// GUI thread, measures how long it waited there, which is how long the GUI thread was busy
// (within an interval), and how much of that the GUI thread ran (its processor time: a
// wait a loaded machine adds by not running the thread is not in it). Threads: made, read
// (take) and destroyed on the GUI thread; the ping thread only posts. fMutex guards fQuit
// and is taken alone; fLongest, fLongestRan and fPings belong to the GUI thread.
class GuiPinger {
 public:
  GuiPinger(QObject* gui, int intervalMs) : fGui(gui), fInterval(intervalMs), fGuiClock(ThreadClock()), fThread([this] { run(); }) {}
  GuiPinger(const GuiPinger&) = delete;
  GuiPinger& operator=(const GuiPinger&) = delete;
  ~GuiPinger() {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fQuit = true;
    }
    fWake.notify_all();
    fThread.join();
  }

  // The longest wait of a ping in ms, and how many pings came, since the last call.
  QJsonObject take() {
    const QJsonObject taken{
        {QStringLiteral("longestMs"), fLongest}, {QStringLiteral("longestRanMs"), fLongestRan}, {QStringLiteral("pings"), fPings}};
    fLongest = 0;
    fLongestRan = 0;
    fPings = 0;
    return taken;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The processor-time clock of the calling thread, readable from any thread while it lives.
  static clockid_t ThreadClock() {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    return pthread_getcpuclockid(pthread_self(), &clock) == 0 ? clock : CLOCK_THREAD_CPUTIME_ID;
  }
  static qint64 Ms(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  void run() {
    std::unique_lock<std::mutex> lock(fMutex);
    while (!fWake.wait_for(lock, fInterval, [this] { return fQuit; })) {
      const Clock::time_point sent = Clock::now();
      const qint64 ranBefore = Ms(fGuiClock);
      QMetaObject::invokeMethod(
          fGui,
          [this, sent, ranBefore] {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
            fLongest = std::max<qint64>(fLongest, waited);
            fLongestRan = std::max<qint64>(fLongestRan, Ms(CLOCK_THREAD_CPUTIME_ID) - ranBefore);
            ++fPings;
          },
          Qt::QueuedConnection);
    }
  }

  QObject* fGui;
  std::chrono::milliseconds fInterval;
  clockid_t fGuiClock;  // the GUI thread's processor time
  std::mutex fMutex;
  std::condition_variable fWake;
  bool fQuit = false;
  qint64 fLongest = 0;
  qint64 fLongestRan = 0;
  int fPings = 0;
  std::thread fThread;  // last: it starts once the rest is made
};

// One command: a poll function that returns true once done (filling the answer), called
// every kPollMs until the limit.
class Driver : public QObject {
 public:
  Driver() : fNotifier(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&fNotifier, &QSocketNotifier::activated, this, [this] { readInput(); });
    fTimer.setInterval(kPollMs);
    connect(&fTimer, &QTimer::timeout, this, [this] { poll(); });
    if (const int ms = qEnvironmentVariableIntValue("VELM_DRIVER_PING_MS"); ms > 0)
      fPinger = std::make_unique<GuiPinger>(this, ms);
  }

  // Records every overlay text the window shows once the window exists.
  void watchOverlay() {
    QTimer* wait = new QTimer(this);
    wait->setInterval(kPollMs);
    connect(wait, &QTimer::timeout, this, [this, wait] {
      AMMainWindow* window = Window();
      if (!window) return;
      wait->stop();
      connect(&window->updateTimer(), &QTimer::timeout, this, [] { ++sOverlayChecks; });
      fOverlays.append(window->overlayMessage());
      connect(window, &AMMainWindow::overlayMessageChanged, this, [this](const QString& text) { fOverlays.append(text); });
    });
    wait->start();
  }

 private:
  using Poll = std::function<bool(QJsonObject&)>;

  void readInput() {
    char bytes[4096];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) {
      fNotifier.setEnabled(false);  // the controller went away: the application goes on
      return;
    }
    fInput.append(bytes, got);
    qsizetype end;
    while ((end = fInput.indexOf('\n')) >= 0) {
      const QByteArray line = fInput.left(end);
      fInput.remove(0, end + 1);
      fQueue.append(QJsonDocument::fromJson(line).object());
    }
    startNext();
  }

  void startNext() {
    if (fPoll || fQueue.isEmpty()) return;
    const QJsonObject command = fQueue.takeFirst();
    fCommand = command.value(QStringLiteral("cmd")).toString();
    fPoll = makePoll(command);
    fPhase = 0;
    fAnswer = QJsonObject();
    fFailure.clear();
    fLimit = command.value(QStringLiteral("limit_ms")).toInt(kDefaultLimitMs);
    fSince.invalidate();
    fClock.start();
    if (!fPoll) {
      finish(false, QStringLiteral("unknown command ") + fCommand);
      return;
    }
    fTimer.start();
    poll();
  }

  void poll() {
    if (!fPoll) return;
    bool done = false;
    done = fPoll(fAnswer);
    if (done) {
      finish(true, QString());
    } else if (!fFailure.isEmpty()) {
      finish(false, fFailure);
    } else if (fClock.elapsed() > fLimit) {
      finish(false, QStringLiteral("time limit in ") + fCommand);
    }
  }

  void finish(bool ok, const QString& error) {
    fTimer.stop();
    fPoll = nullptr;
    QJsonObject answer = fAnswer;
    answer[QStringLiteral("ok")] = ok;
    if (!ok) {
      answer[QStringLiteral("error")] = error;
      answer[QStringLiteral("state")] = State();
    }
    WriteLine(answer);
    QTimer::singleShot(0, this, [this] { startNext(); });
  }

  Poll makePoll(const QJsonObject& c) {
    const QString cmd = c.value(QStringLiteral("cmd")).toString();
    const QString name = c.value(QStringLiteral("name")).toString();
    int& phase = fPhase;
    if (cmd == QLatin1String("state")) {
      return [](QJsonObject& out) {
        out = State();
        return true;
      };
    }
    if (cmd == QLatin1String("stalls")) {
      return [this](QJsonObject& out) {
        if (!fPinger) return false;
        out = fPinger->take();
        return true;
      };
    }
    if (cmd == QLatin1String("overlays")) {
      // Every overlay text shown so far, in order ("" for none).
      return [this](QJsonObject& out) {
        out[QStringLiteral("overlays")] = fOverlays;
        return true;
      };
    }
    if (cmd == QLatin1String("texts")) {
      // Every text a user can read, once the condition holds: "modal" a modal dialog,
      // "popup" a pop-up menu, "dialog" a visible top-level window of that object name.
      const QString wait = c.value(QStringLiteral("wait")).toString();
      const QString dialog = c.value(QStringLiteral("dialog")).toString();
      return [wait, dialog](QJsonObject& out) {
        if (wait == QLatin1String("modal") && !QApplication::activeModalWidget()) return false;
        if (wait == QLatin1String("popup") && !QApplication::activePopupWidget()) return false;
        if (!dialog.isEmpty() && !FindVisible<QWidget>(dialog)) return false;
        out[QStringLiteral("texts")] = VisibleTexts();
        return true;
      };
    }
    if (cmd == QLatin1String("dismiss")) {
      // Closes the open pop-up menu, else rejects the modal dialog.
      return [](QJsonObject&) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
          popup->close();
          return true;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
      };
    }
    if (cmd == QLatin1String("click")) {
      // Clicks the window's visible button of that object name (mHelpBtn...); answers at once.
      return [name](QJsonObject&) {
        AMMainWindow* window = Window();
        QAbstractButton* button = window ? window->findChild<QAbstractButton*>(name) : nullptr;
        if (!button || !button->isVisible()) return false;
        Click(button);
        return true;
      };
    }
    if (cmd == QLatin1String("link")) {
      // Clicks the link or button of that object name in the visible window or dialog named
      // "dialog" (troubleLink, helpImprove, mLearnMoreButton...); answers at once.
      const QString dialog = c.value(QStringLiteral("dialog")).toString();
      return [name, dialog](QJsonObject&) {
        QWidget* top = FindVisible<QWidget>(dialog);
        QWidget* target = top ? top->findChild<QWidget*>(name) : nullptr;
        if (!target || !target->isVisible()) return false;
        if (auto* button = qobject_cast<QAbstractButton*>(target)) {
          Click(button);
        } else if (auto* label = qobject_cast<KestoLabel*>(target)) {
          QMetaObject::invokeMethod(label, [label] { emit label->clicked(); }, Qt::QueuedConnection);
        } else {
          return false;
        }
        return true;
      };
    }
    if (cmd == QLatin1String("myAccount")) {
      // Chooses My Account in the settings menu; answers at once.
      return [](QJsonObject&) {
        AMMainWindow* window = Window();
        if (!window) return false;
        QMetaObject::invokeMethod(window, "onMyAccount", Qt::QueuedConnection);
        return true;
      };
    }
    if (cmd == QLatin1String("language")) {
      // Chooses the language of that QLocale::Language number in Edit > Language; answers at once.
      const int language = c.value(QStringLiteral("language")).toInt();
      return [language](QJsonObject&) {
        AMMainWindow* window = Window();
        QMenu* menu = window ? window->findChild<QMenu*>(QStringLiteral("mLanguageMenu")) : nullptr;
        if (!menu) return false;
        for (QAction* action : menu->actions()) {
          if (action->data().toInt() != language) continue;
          QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
          return true;
        }
        return false;
      };
    }
    if (cmd == QLatin1String("settingsMenu")) {
      return [](QJsonObject&) {
        AMMainWindow* window = Window();
        if (!window) return false;
        QMetaObject::invokeMethod(window, "onSettings", Qt::QueuedConnection);
        return true;
      };
    }
    if (cmd == QLatin1String("press")) {
      // Presses Install on the Available row, or on each row of "names" in order within one
      // turn of the window's loop, and answers at once.
      QStringList names{name};
      if (c.contains(QStringLiteral("names"))) {
        names.clear();
        for (const QJsonValue& value : c.value(QStringLiteral("names")).toArray()) names << value.toString();
      }
      return [names](QJsonObject&) {
        QList<AMAvailableDesktopEntry*> rows;
        for (const QString& each : names) {
          AMAvailableDesktopEntry* row = AvailableRow(each);
          if (!row) return false;
          rows << row;
        }
        for (AMAvailableDesktopEntry* row : rows) Click(row->findChild<KestoButton*>(QStringLiteral("mButton")));
        return true;
      };
    }
    if (cmd == QLatin1String("row")) {
      // Waits until the install manager reports the product "downloading" (with progress),
      // "failed", or until it is "installed"; or until its Available row reads "waiting"
      // for the download slot (answering the row's look; it fails once the product's
      // download has begun, ended, failed or been cancelled, or it is installed, without the
      // row having said so).
      const QString state = c.value(QStringLiteral("state")).toString();
      return [this, name, state](QJsonObject& out) {
        if (state == QLatin1String("installed")) return InstalledBuild(name) >= 0;
        AMAvailableDesktopEntry* row = AvailableRow(name);
        if (state == QLatin1String("waiting") && InstalledBuild(name) >= 0) {
          fFailure = QStringLiteral("installed without waiting");
          return false;
        }
        if (!row) return false;
        AMInstallMgr::InstallState now{};
        double progress = 0;
        int error = 0;
        if (!AMInstallMgr::sharedInstance()->getProgress(row->entry(), now, progress, error)) return false;
        if (state == QLatin1String("waiting")) {
          AMContentsListWidget* list = Contents();
          for (int i = 0; list && i < list->count(); ++i) {
            if (list->itemWidget(list->item(i)) == row) out = RowLook(list, list->item(i));
          }
          if (out.value(QStringLiteral("button")).toString() == QCoreApplication::translate("AMInstallRowDriver", "Waiting..."))
            return true;
          if (now == AMInstallMgr::kInstallDownload && !AMInstallMgr::sharedInstance()->downloadWaits(row->entry()) &&
              progress > 0)
            fFailure = QStringLiteral("its download began without waiting");
          else if (now == AMInstallMgr::kInstallFailed || now == AMInstallMgr::kInstallCancelled)
            fFailure = QStringLiteral("its installation ended without waiting");
          else if (now > AMInstallMgr::kInstallDownload)
            fFailure = QStringLiteral("its download ended without waiting");
          return false;
        }
        if (state == QLatin1String("failed")) return now == AMInstallMgr::kInstallFailed;
        return now == AMInstallMgr::kInstallDownload && progress > 0 &&
               row->findChild<KestoButton*>(QStringLiteral("mButton"))->text().contains(u'%');
      };
    }
    if (cmd == QLatin1String("eula")) {
      const bool accept = c.value(QStringLiteral("accept")).toBool(true);
      return [accept, &phase](QJsonObject&) {
        AMEulaDlg* dialog = FindVisible<AMEulaDlg>(QStringLiteral("AMEulaDlg"));
        if (phase == 0) {
          if (!dialog) return false;
          Click(dialog->findChild<KestoButton*>(QString::fromLatin1(accept ? "mAccept" : "mDecline")));
          phase = 1;
          return false;
        }
        return dialog == nullptr;
      };
    }
    if (cmd == QLatin1String("signin")) {
      const bool cancel = c.value(QStringLiteral("cancel")).toBool(false);
      const QString email = c.value(QStringLiteral("email")).toString();
      const QString password = c.value(QStringLiteral("password")).toString();
      return [=, &phase](QJsonObject& out) {
        AMSignInDlg* dialog = FindVisible<AMSignInDlg>(QStringLiteral("AMSignInDlg"));
        if (phase == 0) {
          if (!dialog) return false;
          if (cancel) {
            Click(dialog->findChild<QPushButton*>(QStringLiteral("quitButton")));
          } else {
            // As typed: the dialog follows textEdited.
            for (const auto& [field, text] : {std::pair{"emailField", email}, std::pair{"passwordField", password}}) {
              QLineEdit* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
              edit->setText(text);
              emit edit->textEdited(text);
            }
            Click(dialog->findChild<QPushButton*>(QStringLiteral("signInButton")));
          }
          phase = 1;
          return false;
        }
        if (!dialog) return true;
        const QString error = dialog->findChild<QLabel*>(QStringLiteral("errorText"))->text();
        if (error.isEmpty()) return false;
        out[QStringLiteral("message")] = error;
        return true;
      };
    }
    if (cmd == QLatin1String("consent")) {
      const bool participate = c.value(QStringLiteral("participate")).toBool(false);
      return [participate, &phase](QJsonObject&) {
        QWidget* dialog = FindVisible<QWidget>(QStringLiteral("QueryImproveProductsDlg"));
        if (phase == 0) {
          if (!dialog) return false;
          Click(dialog->findChild<QPushButton*>(
              QString::fromLatin1(participate ? "mParticipateButton" : "mDontParticipateButton")));
          phase = 1;
          return false;
        }
        return dialog == nullptr;
      };
    }
    if (cmd == QLatin1String("section")) {
      // Waits until the window shows that section (selecting it when "select" is set).
      const int section = c.value(QStringLiteral("section")).toInt();
      const bool select = c.value(QStringLiteral("select")).toBool(false);
      return [=](QJsonObject& out) {
        AMMainWindow* window = Window();
        if (!window) return false;
        if (select) window->setSection(section);  // a choice even where the section is shown
        out = State();
        return window->section() == section;
      };
    }
    if (cmd == QLatin1String("overlay")) {
      // Waits until the overlay reads the text ("" waits until there is none).
      const QString text = c.value(QStringLiteral("text")).toString();
      return [text](QJsonObject& out) {
        AMMainWindow* window = Window();
        if (!window) return false;
        out = State();
        return window->overlayMessage() == text;
      };
    }
    if (cmd == QLatin1String("available")) {
      // Available shows desktop rows, each with its icon.
      return [](QJsonObject& out) {
        AMMainWindow* window = Window();
        if (!window || window->section() != 2) return false;
        const QList<AMAvailableDesktopEntry*> rows = Rows<AMAvailableDesktopEntry>();
        if (rows.isEmpty()) return false;
        QJsonArray names;
        for (AMAvailableDesktopEntry* row : rows) {
          const QLabel* icon = row->findChild<QLabel*>(QStringLiteral("mIcon"));
          if (!icon || icon->pixmap().isNull()) return false;
          names.append(Record(row->entry()).name);
        }
        out[QStringLiteral("names")] = names;
        return true;
      };
    }
    if (cmd == QLatin1String("install")) {
      // Goes to Available as a user does and presses Install on the row; done once the
      // product is in Installed, failed as soon as the row shows that the installation
      // failed (with the row's error line and the install manager's code).
      return [name, &phase, this](QJsonObject& out) {
        if (phase == 0) {
          AMMainWindow* window = Window();
          if (!window) return false;
          if (window->section() != 2) window->setSection(2);
          AMAvailableDesktopEntry* row = AvailableRow(name);
          if (!row) return false;
          row->findChild<KestoButton*>(QStringLiteral("mButton"))->click();
          phase = 1;
          return false;
        }
        AMAvailableDesktopEntry* row = AvailableRow(name);
        if (row) {
          const QString text = row->findChild<KestoButton*>(QStringLiteral("mButton"))->text();
          if (text.contains(u'%')) out[QStringLiteral("progress")] = text;
        }
        if (InstalledBuild(name) < 0) {
          if (const int error = InstallFailure(name)) {
            // The row takes the failure from a queued signal: it offers Retry at once.
            if (row && row->findChild<KestoButton*>(QStringLiteral("mButton"))->text() !=
                           QCoreApplication::translate("AMInstallRowDriver", "Retry"))
              return false;
            const QLabel* message = row ? row->findChild<QLabel*>(QStringLiteral("mMessage")) : nullptr;
            out[QStringLiteral("message")] = message ? message->text() : QString();
            out[QStringLiteral("reason")] = message ? ShownText(message->toolTip(), Qt::AutoText) : QString();
            out[QStringLiteral("code")] = error;
            fFailure = QStringLiteral("installation failed");
          }
          return false;
        }
        out[QStringLiteral("build")] = InstalledBuild(name);
        return true;
      };
    }
    if (cmd == QLatin1String("rows")) {
      // Every row of the section shown, top to bottom, as a person reads it.
      return [](QJsonObject& out) {
        AMContentsListWidget* list = Contents();
        if (!list || !Window()) return false;
        QJsonArray rows;
        for (int i = 0; i < list->count(); ++i) rows.append(RowLook(list, list->item(i)));
        out[QStringLiteral("section")] = Window()->section();
        out[QStringLiteral("rows")] = rows;
        return true;
      };
    }
    if (cmd == QLatin1String("open")) {
      return [name](QJsonObject&) {
        AMMainWindow* window = Window();
        if (!window) return false;
        if (window->section() != 1) window->setSection(1);
        AMInstallAppEntry* row = InstalledRow(name);
        if (!row) return false;
        KestoButton* open = row->findChild<KestoButton*>(QStringLiteral("mOpenBtn"));
        if (!open->isEnabled()) return false;
        Click(open);
        return true;
      };
    }
    if (cmd == QLatin1String("refresh")) {
      // Presses Refresh once no fetch runs, or at once with "at_once"; done once a catalogue
      // fetch has ended after the press.
      const bool atOnce = c.value(QStringLiteral("at_once")).toBool();
      return [&phase, atOnce, this](QJsonObject& out) {
        AMProductModel* catalogue = AMProductModel::sharedInstance();
        if (phase == 0) {
          AMMainWindow* window = Window();
          if (!window || (catalogue->loading() && !atOnce)) return false;
          fMark = catalogue->age();
          fSince.start();
          Click(window->findChild<KestoButton*>(QStringLiteral("mRefreshBtn")));
          phase = 1;
          return false;
        }
        const qint64 age = catalogue->age();
        if (catalogue->loading() || age < 0 || age >= fSince.elapsed()) return false;
        out[QStringLiteral("catalogue")] = static_cast<int>(fMark);
        return true;
      };
    }
    if (cmd == QLatin1String("notes")) {
      // Opens the Updates row's notes (again on a row built anew); answers with their text,
      // with "settled" once they have all reached the viewer.
      const bool settled = c.value(QStringLiteral("settled")).toBool();
      return [name, settled, this](QJsonObject& out) {
        AMMainWindow* window = Window();
        if (!window) return false;
        if (window->section() != 3) window->setSection(3);
        AMUpdateEntry* row = UpdateRow(name);
        if (!row) return false;
        QTextEdit* notes = row->findChild<QTextEdit*>(QStringLiteral("mChanges"));
        if (!notes->isVisible()) {
          if (fToggled != row) row->onUpdateLabelLink(AMUpdateEntry::kWhatsNewLink);
          fToggled = row;
          return false;
        }
        if (notes->toPlainText().isEmpty() || (settled && row->notesPending())) return false;
        out[QStringLiteral("notes")] = notes->toPlainText();
        out[QStringLiteral("trayNotify")] = window->trayShowsNotify();
        return true;
      };
    }
    if (cmd == QLatin1String("engine")) {
      // The install manager's record of the product, at once (see EngineState).
      return [name](QJsonObject& out) {
        out = EngineState(name);
        return true;
      };
    }
    if (cmd == QLatin1String("hold")) {
      // Holds the window's loop until the install manager has reported the end of the
      // product's work (done, failed or cancelled; or has it ended already): the report
      // waits, undelivered, in the loop's queue unless it came before. With "rebuild" the shown section's list is then built again, as a
      // catalogue change does, before the loop delivers it. Answers as engine does.
      const bool rebuild = c.value(QStringLiteral("rebuild")).toBool();
      const int limit = c.value(QStringLiteral("limit_ms")).toInt(kDefaultLimitMs);
      return [name, rebuild, limit](QJsonObject& out) {
        AMInstallMgr* engine = AMInstallMgr::sharedInstance();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // Connected after the rows: called once their copies of the same report are queued.
        const QMetaObject::Connection watch = QObject::connect(
            engine, &AMInstallMgr::progress, engine,
            [ended, name](AMProduct* product) {
              AMInstallMgr::InstallState state{};
              double progress = 0;
              int error = 0;
              if (!product || Record(product).name != name ||
                  !AMInstallMgr::sharedInstance()->getProgress(product, state, progress, error))
                return;
              if (state == AMInstallMgr::kInstallDone || state == AMInstallMgr::kInstallFailed ||
                  state == AMInstallMgr::kInstallCancelled)
                ended->store(true);
            },
            Qt::DirectConnection);
        // An end reported before the watch was connected (on a loaded machine the kill or
        // release that ends the work can be quicker than this command) counts as well.
        const auto now = static_cast<AMInstallMgr::InstallState>(EngineState(name).value(QStringLiteral("state")).toInt());
        if (now == AMInstallMgr::kInstallDone || now == AMInstallMgr::kInstallFailed ||
            now == AMInstallMgr::kInstallCancelled)
          ended->store(true);
        QElapsedTimer held;
        held.start();
        while (!ended->load() && held.elapsed() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QObject::disconnect(watch);
        if (!ended->load()) return false;  // the command's time limit has passed
        AMContentsListWidget* list = Contents();
        if (rebuild && list && list->contentsModel()) list->contentsModel()->buildList();
        out = EngineState(name);
        return true;
      };
    }
    if (cmd == QLatin1String("update")) {
      // Presses Update on the Updates row (again when a rebuilt row dropped the press before
      // the install manager took it); done once Installed has the catalogue's build; failed
      // as soon as the row shows that the update failed (its error line, its tooltip and the
      // install manager's code), as install does. With "at_once": done once the press is taken.
      if (c.value(QStringLiteral("at_once")).toBool()) {
        return [name](QJsonObject&) {
          AMMainWindow* window = Window();
          if (!window) return false;
          if (window->section() != 3) window->setSection(3);
          AMUpdateEntry* row = UpdateRow(name);
          KestoButton* button = row ? row->findChild<KestoButton*>(QStringLiteral("mButton")) : nullptr;
          if (!button || !button->isEnabled()) return false;
          Click(button);
          return true;
        };
      }
      return [name, this](QJsonObject& out) {
        AMUpdateEntry* failed = fSince.isValid() && InstallFailure(name) != 0 ? UpdateRow(name) : nullptr;
        if (failed) {
          // The row takes the failure from a queued signal: it offers Retry at once.
          if (failed->findChild<KestoButton*>(QStringLiteral("mButton"))->text() !=
              QCoreApplication::translate("AMInstallRowDriver", "Retry"))
            return false;
          const QLabel* message = failed->findChild<QLabel*>(QStringLiteral("mMessage"));
          out[QStringLiteral("message")] = message ? message->text() : QString();
          out[QStringLiteral("reason")] = message ? ShownText(message->toolTip(), Qt::AutoText) : QString();
          out[QStringLiteral("code")] = InstallFailure(name);
          fFailure = QStringLiteral("installation failed");
          return false;
        }
        if (AMUpdateEntry* row = UpdateRow(name)) {
          // A row that still offers its button after a while has not taken the press.
          KestoButton* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
          const bool idle = button->isEnabled() && !row->installing();
          if (!fSince.isValid() || (idle && fSince.elapsed() > kPressAgainMs)) {
            Click(button);
            fSince.start();
          }
        }
        const int wanted = CatalogueBuild(name);
        const int build = InstalledBuild(name);
        if (build < 0 || build != wanted) return false;
        out[QStringLiteral("build")] = build;
        return true;
      };
    }
    if (cmd == QLatin1String("uninstall")) {
      // Chooses Uninstall on the Installed row; done once Available offers it again (with
      // "at_once": once the row has taken it).
      if (c.value(QStringLiteral("at_once")).toBool()) {
        return [name](QJsonObject&) {
          AMMainWindow* window = Window();
          if (!window) return false;
          if (window->section() != 1) window->setSection(1);
          AMInstallAppEntry* row = InstalledRow(name);
          if (!row) return false;
          row->onUninstall();
          return true;
        };
      }
      return [name](QJsonObject&) {
        AMMainWindow* window = Window();
        if (!window) return false;
        if (InstalledBuild(name) >= 0) {
          if (window->section() != 1) window->setSection(1);
          AMInstallAppEntry* row = InstalledRow(name);
          if (row && !row->uninstalling()) row->onUninstall();  // a row built anew asks again
          return false;
        }
        if (window->section() != 2) window->setSection(2);
        return AvailableRow(name) != nullptr;
      };
    }
    if (cmd == QLatin1String("action")) {
      // Triggers a menu action of the window by object name (mExitAction, mRefreshAction...).
      return [name](QJsonObject&) {
        AMMainWindow* window = Window();
        QAction* action = window ? window->findChild<QAction*>(name) : nullptr;
        if (!action) return false;
        QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
        return true;
      };
    }
    if (cmd == QLatin1String("quitEvent")) {
      return [&phase](QJsonObject& out) {
        if (phase++ == 0) {
          QCoreApplication::postEvent(QCoreApplication::instance(), new VelmQuitEvent());
          return false;
        }
        out = State();
        return true;
      };
    }
    if (cmd == QLatin1String("confirmSignOut")) {
      // Asks to sign out as the settings menu does; answers once the confirmation shows,
      // with whether it shows an icon and how many of its buttons carry one.
      return [&phase](QJsonObject& out) {
        AMMainWindow* window = Window();
        if (!window) return false;
        if (phase++ == 0) QMetaObject::invokeMethod(window, "onSignOut", Qt::QueuedConnection);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return false;
        out[QStringLiteral("title")] = box->windowTitle();
        const QImage icon = box->iconPixmap().toImage();
        bool painted = false;
        for (int y = 0; y < icon.height() && !painted; ++y)
          for (int x = 0; x < icon.width() && !painted; ++x) painted = qAlpha(icon.pixel(x, y)) > 0;
        out[QStringLiteral("icon")] = painted;
        int withIcons = 0;
        for (const QAbstractButton* button : box->buttons()) withIcons += button->icon().isNull() ? 0 : 1;
        out[QStringLiteral("buttonIcons")] = withIcons;
        return true;
      };
    }
    if (cmd == QLatin1String("messageBox")) {
      // Presses the button of that text in the message box that shows (the modal one, or the
      // visible box of the object name "dialog"); done once that box is gone (another box that
      // its answer opens may show).
      const QString button = c.value(QStringLiteral("button")).toString();
      const QString dialog = c.value(QStringLiteral("dialog")).toString();
      auto pressed = std::make_shared<QPointer<QMessageBox>>();
      return [button, dialog, &phase, pressed](QJsonObject&) {
        if (phase > 0) return pressed->isNull() || !(*pressed)->isVisible();
        auto* box = dialog.isEmpty() ? qobject_cast<QMessageBox*>(QApplication::activeModalWidget())
                                     : FindVisible<QMessageBox>(dialog);
        if (!box) return false;
        for (QAbstractButton* candidate : box->buttons()) {
          if (candidate->text().remove(u'&') != button) continue;
          ++phase;
          *pressed = box;
          Click(candidate);
        }
        return false;
      };
    }
    if (cmd == QLatin1String("close")) {
      // Closes the window as its title bar's close button does: through the window system,
      // whose close event is spontaneous.
      return [](QJsonObject&) {
        AMMainWindow* window = Window();
        if (!window || !window->windowHandle()) return false;
        QWindow* handle = window->windowHandle();
        QMetaObject::invokeMethod(
            handle,
            [handle] {
              QCloseEvent close;
              QSpontaneKeyEvent::setSpontaneous(&close);
              QCoreApplication::sendEvent(handle, &close);
            },
            Qt::QueuedConnection);
        return true;
      };
    }
    if (cmd == QLatin1String("key")) {
      // Presses and releases the key sequence ("Ctrl+Q") in the window that has the focus, as
      // the window system delivers it (the shortcuts first; nothing reaches a window that a
      // modal dialog blocks); answers at once with that window's object name.
      const QKeySequence sequence = QKeySequence::fromString(c.value(QStringLiteral("key")).toString());
      return [sequence](QJsonObject& out) {
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus || sequence.isEmpty()) return false;
        out[QStringLiteral("window")] = focus->objectName();
        const QKeyCombination combination = sequence[0];
        QPointer<QWindow> target = focus;
        QMetaObject::invokeMethod(
            focus,
            [target, combination] {
              for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                if (target) qt_handleKeyEvent(target, type, combination.key(), combination.keyboardModifiers());
              }
            },
            Qt::QueuedConnection);
        return true;
      };
    }
    if (cmd == QLatin1String("trayMenu")) {
      // Opens the tray icon's menu as the desktop's tray does (a pop-up where the pointer
      // is), then clicks its item of that text with the mouse, as the window system delivers
      // it; answers once the click is sent.
      const QString item = c.value(QStringLiteral("item")).toString();
      return [item, &phase](QJsonObject& out) {
        AMMainWindow* window = Window();
        QMenu* menu = window && window->trayIcon() ? window->trayIcon()->contextMenu() : nullptr;
        if (!menu) return false;
        if (phase == 0) {
          menu->popup(QCursor::pos());
          phase = 1;
          return false;
        }
        QWindow* handle = menu->windowHandle();
        if (!menu->isVisible() || !handle) return false;
        for (QAction* action : menu->actions()) {
          if (action->text() != item) continue;
          const QPoint at = menu->actionGeometry(action).center();
          const QPoint global = menu->mapToGlobal(at);
          QPointer<QWindow> target = handle;
          QMetaObject::invokeMethod(
              handle,
              [target, at, global] {
                if (target) {
                  qt_handleMouseEvent(target, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
                }
                if (target) {
                  qt_handleMouseEvent(target, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
                }
              },
              Qt::QueuedConnection);
          out[QStringLiteral("item")] = item;
          return true;
        }
        return false;
      };
    }
    if (cmd == QLatin1String("wmClose")) {
      // Closes the window as the window manager's close button does on X11: a WM_DELETE_WINDOW
      // message through the X server (fails off the xcb platform); answers once it is sent.
      return [](QJsonObject&) {
        AMMainWindow* window = Window();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        const std::uint32_t protocols = AMWindowCloseFilter::atom("WM_PROTOCOLS");
        const std::uint32_t deleteWindow = AMWindowCloseFilter::atom("WM_DELETE_WINDOW");
        if (!window || !connection || !window->internalWinId() || protocols == 0 || deleteWindow == 0) return false;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(window->internalWinId());
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
        return true;
      };
    }
    if (cmd == QLatin1String("tray")) {
      // A click on the tray icon; answers with the state right after it.
      return [](QJsonObject& out) {
        AMMainWindow* window = Window();
        if (!window || !window->trayIcon()) return false;
        emit window->trayIcon()->activated(QSystemTrayIcon::Trigger);
        out = State();
        return true;
      };
    }
    if (cmd == QLatin1String("signout")) {
      return [](QJsonObject&) {
        AMMainWindow* window = Window();
        if (!window) return false;
        QMetaObject::invokeMethod(window, [window] { window->signOut(); }, Qt::QueuedConnection);
        return true;
      };
    }
    return nullptr;
  }

  QSocketNotifier fNotifier;
  QTimer fTimer;
  QByteArray fInput;
  QList<QJsonObject> fQueue;
  QString fCommand;
  Poll fPoll;
  int fPhase = 0;
  QJsonObject fAnswer;
  QString fFailure;  // set by a poll whose condition can no longer hold
  int fLimit = kDefaultLimitMs;
  QElapsedTimer fClock;
  QElapsedTimer fSince;
  qint64 fMark = 0;
  QJsonArray fOverlays;
  QPointer<AMUpdateEntry> fToggled;
  std::unique_ptr<GuiPinger> fPinger;  // last: its pings are queued to this object
};

}  // namespace

int main(int argc, char* argv[]) {
  // What the test runner left open here (its log, its pipes) stays out of the programs the
  // application starts, as for a start from the desktop, which hands over three streams only;
  // what the application itself opens is its own to close on exec.
  std::vector<int> inherited;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > STDERR_FILENO && fd != ::dirfd(fds)) inherited.push_back(fd);
    }
    ::closedir(fds);
  }
  for (const int fd : inherited) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  // A write past a file-size limit that a test sets on this process fails (EFBIG) instead of
  // ending it: the road's stand-in for a full data folder.
  ::signal(SIGXFSZ, SIG_IGN);
  // The control channel keeps standard output; the application's own output goes to stderr.
  sControlOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);  // no child of the application inherits it
  ::dup2(STDERR_FILENO, STDOUT_FILENO);

  if (const QByteArray routes = qgetenv("VELM_DRIVER_ROUTE_TABLE"); !routes.isEmpty()) {
    VelmReachabilityMonitor::setSystemMonitorEnabled(false);
    VelmReachabilityMonitor::setRouteTablePath(QString::fromLocal8Bit(routes));
    VelmReachabilityMonitor::setPollInterval(200);
  }
  if (qgetenv("VELM_DRIVER_SHIFT") == "1") {
    AMMainWindow::sKeyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
  }
  if (qgetenv("VELM_DRIVER_TRAY") == "1") AMMainWindow::sTrayAvailable = [] { return true; };
  if (qgetenv("VELM_DRIVER_NO_BROWSER") == "1") VelmWidgetsSetWebBrowser([](const QUrl&) { return false; });
  // The removal of an ended install's unpacked installer held until Exit (at most 120 s).
  if (qgetenv("VELM_DRIVER_HOLD_CLEANUP") == "1") {
    AMInstallMgr::setBeforeLeftFolders([](const std::atomic<bool>& stop) {
      for (int waited = 0; !stop.load() && waited < 120000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }
  // Every installer's start held at its go (as a slow disk's marker write) up to that many ms,
  // or until the install thread stops; with VELM_DRIVER_GO_HOLD_FILE only while that file
  // exists (the test lets it go).
  static int goHoldMs = 0;
  static QByteArray goHoldFile;
  if ((goHoldMs = qEnvironmentVariableIntValue("VELM_DRIVER_GO_HOLD_MS")) > 0) {
    goHoldFile = qgetenv("VELM_DRIVER_GO_HOLD_FILE");
    AMInstallMgr::setBeforeGo([](const std::atomic<bool>& stop) {
      for (int waited = 0; !stop.load() && waited < goHoldMs && HoldFileStays(goHoldFile); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }
  if (const int hold = qEnvironmentVariableIntValue("VELM_DRIVER_NOTES_HOLD_MS"); hold > 0) {
    VelmNotesReader::setBeforeRead([hold] { std::this_thread::sleep_for(std::chrono::milliseconds(hold)); });
  }
  if (const QByteArray decoder = qgetenv("VELM_DRIVER_ICON_DECODER"); !decoder.isEmpty()) {
    AMIconDecoder::setProgram(QString::fromLocal8Bit(decoder));
  }
  // The icon cache's clock that many seconds ahead of the wall clock (a refusal's age).
  if (const qint64 ahead = qgetenv("VELM_DRIVER_ICON_CLOCK_AHEAD_S").toLongLong(); ahead > 0) {
    AMIconCache::sharedInstance()->setClock([ahead] { return QDateTime::currentSecsSinceEpoch() + ahead; });
  }
  if (const int hold = qEnvironmentVariableIntValue("VELM_DRIVER_SCAN_HOLD_MS"); hold > 0) {
    // With VELM_DRIVER_SCAN_HOLD_FILE only while that file exists, once "<file>.reached" says
    // a product's scan got there.
    const QByteArray file = qgetenv("VELM_DRIVER_SCAN_HOLD_FILE");
    AMInstalledModel::sharedInstance()->setBeforeProduct([hold, file] {
      if (!HoldFileStays(file)) return;
      if (!file.isEmpty()) ::close(::open((file + ".reached").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
      for (int waited = 0; waited < hold && HoldFileStays(file); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }

  // As the program's own main.
  VelmDpiUtils::setHighDpiEnabled(true);
  VelmDpiUtils::configureDpiForMonitors(false);
  if (AMUtils::isAppAlreadyRunning()) {
    WriteLine(QJsonObject{{QStringLiteral("exit"), 0}});
    return 0;
  }
  int status = 0;
  {
    AMApplication app(argc, argv);
    Driver driver;
    driver.watchOverlay();
    // The least download rate, "bytes a second,window ms", for the road's trickles.
    if (const QList<QByteArray> floor = qgetenv("VELM_DRIVER_SLOW_FLOOR").split(','); floor.size() == 2) {
      AMDownloadMgr::intialize();
      AMDownloadMgr::sharedInstance()->setSlowFloor(floor[0].toInt(), floor[1].toInt());
    }
    // A sign-out's bound, longer for a test that must act while the sign-out waits.
    if (const int bound = qEnvironmentVariableIntValue("VELM_DRIVER_SIGNOUT_BOUND_MS"); bound > 0)
      AMCloudAPI::setSignOutBoundMs(bound);
    WriteLine(QJsonObject{{QStringLiteral("ready"), true}});
    status = app.run();
  }
  WriteLine(QJsonObject{{QStringLiteral("exit"), status}});
  return status == 1007 ? 0 : status;
}
