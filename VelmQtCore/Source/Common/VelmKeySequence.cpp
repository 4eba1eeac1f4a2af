/*
 * Defines each shortcut constant as a QKeySequence. Most are built from one Qt key combination,
 * commands without a key copy the empty kUndefinedKeySequence, and one diagnostic constant is a
 * two-step sequence. All are namespace-scope objects constructed during dynamic initialization in
 * definition order, so kUndefinedKeySequence must stay defined before every constant that copies
 * it.
 */
#include "VelmKeySequence.h"

// A plain C string, so it can be passed straight to QObject::setProperty and property().
const char* const kToolButtonKeySequenceProperty = "ToolButtonKeySequence";

namespace VelmKeySequence {

namespace {
// Short aliases, so that expressions such as Ctrl | Alt | Qt::Key_X combine into a QKeyCombination
// through Qt's operator|.
constexpr auto Shift = Qt::SHIFT;
constexpr auto Ctrl = Qt::CTRL;
constexpr auto Alt = Qt::ALT;
constexpr auto Meta = Qt::META;

// Wraps one combination as a sequence of a single key, so count() of the result is 1.
QKeySequence Keys(QKeyCombination combination) { return QKeySequence(combination); }
// A bare key with no modifier: Keys(Qt::Key_G) is the plain G key.
QKeySequence Keys(Qt::Key key) { return QKeySequence(QKeyCombination(key)); }
}  // namespace

// General
const QKeySequence kUndefinedKeySequence;

// Modules
const QKeySequence kModuleKalvoren = Keys(Qt::Key_G);
// Module switches are plain letters. The G of kModuleKalvoren is also kViewModeThumbnail, and the
// S of kModuleSovenn differs from kToolCloneStamp only by Shift.
const QKeySequence kModuleBrastic = Keys(Qt::Key_D);
const QKeySequence kModuleSovenn = Keys(Qt::Key_S);
const QKeySequence kModuleAmbrel = Keys(Qt::Key_Y);
const QKeySequence kModuleObrinel = Keys(Qt::Key_A);
const QKeySequence kModuleMirodane = Keys(Qt::Key_I);
// These three modules have no key: each is a copy of the empty sequence, equal to it and reporting
// isEmpty().
const QKeySequence kModuleQuorvane = kUndefinedKeySequence;
const QKeySequence kModuleFennrick = kUndefinedKeySequence;
const QKeySequence kModuleCirravel = kUndefinedKeySequence;

// Development sliders
const QKeySequence kBrasticSliderExposure = Keys(Alt | Qt::Key_Q);
// Sliders use Alt with Q, W, E, R, T, Y and U, then A, S, D and F, so Alt+Y here and the bare Y of
// kModuleAmbrel stay apart.
const QKeySequence kBrasticSliderContrast = Keys(Alt | Qt::Key_W);
const QKeySequence kBrasticSliderHighlights = Keys(Alt | Qt::Key_E);
const QKeySequence kBrasticSliderMidtones = Keys(Alt | Qt::Key_R);
const QKeySequence kBrasticSliderShadows = Keys(Alt | Qt::Key_T);
const QKeySequence kBrasticSliderWhites = Keys(Alt | Qt::Key_Y);
const QKeySequence kBrasticSliderBlacks = Keys(Alt | Qt::Key_U);
const QKeySequence kBrasticSliderTemperature = Keys(Alt | Qt::Key_A);
const QKeySequence kBrasticSliderTint = Keys(Alt | Qt::Key_S);
const QKeySequence kBrasticSliderSaturation = Keys(Alt | Qt::Key_D);
const QKeySequence kBrasticSliderVibrance = Keys(Alt | Qt::Key_F);

// Tools
const QKeySequence kToolQuickMask = Keys(Ctrl | Alt | Shift | Qt::Key_W);
// Bare W here, while kToolQuickMask needs Ctrl+Alt+Shift+W.
const QKeySequence kToolAIQuickMask = Keys(Qt::Key_W);
const QKeySequence kToolBlurMask = Keys(Qt::Key_L);
const QKeySequence kToolChiselMask = Keys(Shift | Qt::Key_H);
const QKeySequence kToolLineMask = Keys(Shift | Qt::Key_P);
const QKeySequence kToolCloneStamp = Keys(Shift | Qt::Key_S);
// Bare C is also kViewModeCompare, and the bare M of kToolSprindle is also kViewModeMap, so a
// window binds only one constant of each pair.
const QKeySequence kToolCrop = Keys(Qt::Key_C);
const QKeySequence kToolHealingBrush = Keys(Qt::Key_Q);
// The liquify modes share L: Shift+L pushes, Alt+L bloats and Alt+Shift+L pinches, while bare L is
// kToolBlurMask.
const QKeySequence kToolLiquifyPush = Keys(Shift | Qt::Key_L);
const QKeySequence kToolLiquifyBloat = Keys(Alt | Qt::Key_L);
const QKeySequence kToolLiquifyPinch = Keys(Alt | Shift | Qt::Key_L);
const QKeySequence kToolMaskingBrush = Keys(Qt::Key_B);
const QKeySequence kToolSprindle = Keys(Qt::Key_M);
// Ctrl+R, which differs from kResetAllSettings only by its missing Shift.
const QKeySequence kToolTesselBrush = Keys(Ctrl | Qt::Key_R);
const QKeySequence kToolTesselEraser = Keys(Shift | Qt::Key_Q);
const QKeySequence kToolRefineBrush = Keys(Qt::Key_N);
const QKeySequence kToolRetouchBrush = Keys(Qt::Key_R);
const QKeySequence kToolVarrow = Keys(Qt::Key_K);
const QKeySequence kToolTransform = Keys(Qt::Key_V);
const QKeySequence kToolZoomPan = Keys(Qt::Key_Z);

// Masks and brushes
const QKeySequence kMaskShowToggle = Keys(Qt::Key_O);
// Bracket keys step brush values: bare for size, Shift for feather, Alt for opacity and Alt+Shift
// for angle, while Ctrl with a bracket rotates the image.
const QKeySequence kBrushSizeIncrement = Keys(Qt::Key_BracketRight);
const QKeySequence kBrushSizeDecrement = Keys(Qt::Key_BracketLeft);
const QKeySequence kBrushFeatherIncrement = Keys(Shift | Qt::Key_BracketRight);
const QKeySequence kBrushFeatherDecrement = Keys(Shift | Qt::Key_BracketLeft);
// Alt with a digit sets opacity in tens: Alt+1 is 10 % up to Alt+9 at 90 %, and Alt+0 stands for
// 100 %.
const QKeySequence kBrushOpacity10Percent = Keys(Alt | Qt::Key_1);
const QKeySequence kBrushOpacity20Percent = Keys(Alt | Qt::Key_2);
const QKeySequence kBrushOpacity30Percent = Keys(Alt | Qt::Key_3);
const QKeySequence kBrushOpacity40Percent = Keys(Alt | Qt::Key_4);
const QKeySequence kBrushOpacity50Percent = Keys(Alt | Qt::Key_5);
const QKeySequence kBrushOpacity60Percent = Keys(Alt | Qt::Key_6);
const QKeySequence kBrushOpacity70Percent = Keys(Alt | Qt::Key_7);
const QKeySequence kBrushOpacity80Percent = Keys(Alt | Qt::Key_8);
const QKeySequence kBrushOpacity90Percent = Keys(Alt | Qt::Key_9);
const QKeySequence kBrushOpacity100Percent = Keys(Alt | Qt::Key_0);
const QKeySequence kBrushOpacityIncrement = Keys(Alt | Qt::Key_BracketRight);
const QKeySequence kBrushOpacityDecrement = Keys(Alt | Qt::Key_BracketLeft);
const QKeySequence kBrushAngleIncrement = Keys(Alt | Shift | Qt::Key_BracketRight);
const QKeySequence kBrushAngleDecrement = Keys(Alt | Shift | Qt::Key_BracketLeft);
const QKeySequence kBrushModeToggle = Keys(Shift | Qt::Key_X);
const QKeySequence kHealOverlayToggle = Keys(Qt::Key_H);

// Documents and files
const QKeySequence kNewCanvas = Keys(Ctrl | Qt::Key_N);
// Ctrl+Alt+C, distinct from the Ctrl+C of kCopy and the Ctrl+Shift+C of kCopySettings.
const QKeySequence kCanvasSize = Keys(Ctrl | Alt | Qt::Key_C);
const QKeySequence kBrowseFolder = Keys(Ctrl | Qt::Key_B);
const QKeySequence kSearchByText = Keys(Ctrl | Qt::Key_F);
const QKeySequence kQuickExport = Keys(Ctrl | Shift | Qt::Key_S);
// No key: Ctrl+S belongs to kSaveSettings and Ctrl+Shift+S to kQuickExport.
const QKeySequence kSaveAs = kUndefinedKeySequence;
// Both are the Control key with Space, since Meta is Control on a Mac and Ctrl is Control
// elsewhere.
const QKeySequence kFireCameraMacPlatform = Keys(Meta | Qt::Key_Space);
const QKeySequence kFireCameraWinPlatform = Keys(Ctrl | Qt::Key_Space);
const QKeySequence kPrint = Keys(Ctrl | Qt::Key_P);
const QKeySequence kExit = Keys(Ctrl | Qt::Key_Q);

// Editing
const QKeySequence kUndo = Keys(Ctrl | Qt::Key_Z);
// Redo adds Shift to the Ctrl+Z of undo, and bare Z is kToolZoomPan.
const QKeySequence kRedo = Keys(Ctrl | Shift | Qt::Key_Z);
const QKeySequence kSelectAll = Keys(Ctrl | Qt::Key_A);
const QKeySequence kSelectNone = Keys(Ctrl | Qt::Key_D);
// A second way to clear a selection, besides the Ctrl+D of kSelectNone.
const QKeySequence kDeselect = Keys(Qt::Key_Slash);
const QKeySequence kCut = Keys(Ctrl | Qt::Key_X);
const QKeySequence kCopy = Keys(Ctrl | Qt::Key_C);
const QKeySequence kPaste = Keys(Ctrl | Qt::Key_V);
const QKeySequence kDelete = Keys(Qt::Key_Delete);
// Delete and Backspace get separate constants so that both keys can be bound to one action, and
// the kRemoveFromAlbum pair does the same with Shift.
const QKeySequence kDeleteBackspace = Keys(Qt::Key_Backspace);
const QKeySequence kPreferences = Keys(Ctrl | Qt::Key_K);

// View and zoom
const QKeySequence kThumbnailsBiggerPlus = Keys(Qt::Key_Plus);
// Plus and Equal are separate keys, so bigger thumbnails and zoom-in each have one constant per
// key.
const QKeySequence kThumbnailsBiggerEqual = Keys(Qt::Key_Equal);
const QKeySequence kThumbnailsSmaller = Keys(Qt::Key_Minus);
const QKeySequence kZoomInPlus = Keys(Ctrl | Qt::Key_Plus);
const QKeySequence kZoomInEqual = Keys(Ctrl | Qt::Key_Equal);
const QKeySequence kZoomOut = Keys(Ctrl | Qt::Key_Minus);
// Ctrl+0 fits the view and Ctrl+Alt+0 shows actual pixels, while bare 0 is kPurple.
const QKeySequence kZoomFitToScreen = Keys(Ctrl | Qt::Key_0);
const QKeySequence kZoomActualPixels = Keys(Ctrl | Alt | Qt::Key_0);
const QKeySequence kSearchAdvancedEnable = Keys(Ctrl | Qt::Key_L);
const QKeySequence kFilterText = Keys(Ctrl | Shift | Qt::Key_F);
const QKeySequence kFilterReset = Keys(Ctrl | Shift | Qt::Key_L);
const QKeySequence kMaskShowClipping = Keys(Alt | Qt::Key_J);
const QKeySequence kMaskShowFocusMask = Keys(Alt | Shift | Qt::Key_J);
const QKeySequence kPreviewShowToggle = Keys(Qt::Key_Backslash);
const QKeySequence kPreviewCompare = Keys(Ctrl | Qt::Key_Y);
const QKeySequence kSoftProofingEnable = kUndefinedKeySequence;
const QKeySequence kAutoHideToolBarOptionsBar = kUndefinedKeySequence;
// The view modes are the bare letters G, E, F, C and M, and three of them (G, C and M) are shared
// with a module or a tool.
const QKeySequence kViewModeThumbnail = Keys(Qt::Key_G);
const QKeySequence kViewModePhoto = Keys(Qt::Key_E);
const QKeySequence kViewModeFilmstrip = Keys(Qt::Key_F);
const QKeySequence kViewModeCompare = Keys(Qt::Key_C);
const QKeySequence kViewModeMap = Keys(Qt::Key_M);

// Albums, ratings and labels
const QKeySequence kRemoveFromAlbumDelete = Keys(Shift | Qt::Key_Delete);
const QKeySequence kAlbumMenuCreateSmartAlbum = kUndefinedKeySequence;
const QKeySequence kRemoveFromAlbumBackspace = Keys(Shift | Qt::Key_Backspace);
// Key_QuoteLeft is the backtick key, which clears the rating that the digits 1 to 5 set.
const QKeySequence kClearStars = Keys(Qt::Key_QuoteLeft);
const QKeySequence kStars1 = Keys(Qt::Key_1);
const QKeySequence kStars2 = Keys(Qt::Key_2);
const QKeySequence kStars3 = Keys(Qt::Key_3);
const QKeySequence kStars4 = Keys(Qt::Key_4);
const QKeySequence kStars5 = Keys(Qt::Key_5);
// The digits 6 to 9 and 0 give colour labels. Alt with the same digits sets brush opacity, and
// Ctrl with 1 to 9 toggles panes.
const QKeySequence kRed = Keys(Qt::Key_6);
const QKeySequence kYellow = Keys(Qt::Key_7);
const QKeySequence kGreen = Keys(Qt::Key_8);
const QKeySequence kBlue = Keys(Qt::Key_9);
const QKeySequence kPurple = Keys(Qt::Key_0);
// P, X and U set or clear the like flag, while Shift+P is kToolLineMask and Ctrl+P is kPrint.
const QKeySequence kLike = Keys(Qt::Key_P);
const QKeySequence kDislike = Keys(Qt::Key_X);
const QKeySequence kClearLikeDislike = Keys(Qt::Key_U);

// Image and settings
const QKeySequence kRotate90DegreesCW = Keys(Ctrl | Qt::Key_BracketRight);
// Ctrl+[ and Ctrl+] rotate by 90 degrees counter-clockwise and clockwise.
const QKeySequence kRotate90DegreesCCW = Keys(Ctrl | Qt::Key_BracketLeft);
const QKeySequence kResetAllSettings = Keys(Ctrl | Shift | Qt::Key_R);
const QKeySequence kCopySettings = Keys(Ctrl | Shift | Qt::Key_C);
const QKeySequence kPasteSettings = Keys(Ctrl | Shift | Qt::Key_V);
// Settings commands grow by modifiers: Ctrl+Shift+V pastes and Ctrl+Alt+V pastes the previous
// edit, while Ctrl+Alt+S syncs and Ctrl+Alt+Shift+S syncs all.
const QKeySequence kPasteSettingsPreviousEdit = Keys(Ctrl | Alt | Qt::Key_V);
const QKeySequence kSyncSettings = Keys(Ctrl | Alt | Qt::Key_S);
const QKeySequence kSyncAllSettings = Keys(Ctrl | Alt | Shift | Qt::Key_S);
const QKeySequence kCreateVersion = Keys(Ctrl | Qt::Key_Apostrophe);
const QKeySequence kSaveSettings = Keys(Ctrl | Qt::Key_S);
const QKeySequence kNewSnapshot = Keys(Ctrl | Alt | Shift | Qt::Key_N);

// Windows and panels
const QKeySequence kDualModeShow = Keys(Ctrl | Qt::Key_F11);
// Ctrl+F11 and Ctrl+Shift+F11 drive dual mode, and bare F11 is kFullScreenWinPlatform.
const QKeySequence kDualModeFullScreenMode = Keys(Ctrl | Shift | Qt::Key_F11);
// On a Mac, Ctrl+M is Command+M, the same chord as kShowMaskWinPlatform, and the Meta+Ctrl+F below
// is Control+Command+F.
const QKeySequence kMinimizeMacPlatform = Keys(Ctrl | Qt::Key_M);
const QKeySequence kFullScreenMacPlatform = Keys(Meta | Ctrl | Qt::Key_F);
const QKeySequence kFullScreenWinPlatform = Keys(Qt::Key_F11);
const QKeySequence kFullScreenPreview = Keys(Shift | Qt::Key_F);
// Ctrl with 1 to 9 toggles panes 1 to 9, while Ctrl+0 belongs to kZoomFitToScreen.
const QKeySequence kTogglePane1 = Keys(Ctrl | Qt::Key_1);
const QKeySequence kTogglePane2 = Keys(Ctrl | Qt::Key_2);
const QKeySequence kTogglePane3 = Keys(Ctrl | Qt::Key_3);
const QKeySequence kTogglePane4 = Keys(Ctrl | Qt::Key_4);
const QKeySequence kTogglePane5 = Keys(Ctrl | Qt::Key_5);
const QKeySequence kTogglePane6 = Keys(Ctrl | Qt::Key_6);
const QKeySequence kTogglePane7 = Keys(Ctrl | Qt::Key_7);
const QKeySequence kTogglePane8 = Keys(Ctrl | Qt::Key_8);
const QKeySequence kTogglePane9 = Keys(Ctrl | Qt::Key_9);
const QKeySequence kToggleSearchBar = Keys(Ctrl | Qt::Key_F1);
const QKeySequence kOpenQuickViewBrowser = Keys(Alt | Qt::Key_Up);
const QKeySequence kTogglePanelLeft = Keys(Ctrl | Qt::Key_Left);
const QKeySequence kTogglePanelRight = Keys(Ctrl | Qt::Key_Right);
// Bare Tab toggles both side panels, while Ctrl+Left and Ctrl+Right toggle one side each.
const QKeySequence kTogglePanelLeftAndRight = Keys(Qt::Key_Tab);
const QKeySequence kShowProperties = Keys(Ctrl | Alt | Shift | Qt::Key_I);
const QKeySequence kQuickSlideshowStart = Keys(Alt | Shift | Qt::Key_F);

// Diagnostics
const QKeySequence kShowDebugDialog = QKeySequence(Shift | Qt::Key_D, Ctrl | Qt::Key_F12);
// A single chord, Ctrl+Shift+F12, unlike kShowDebugDialog above, which is a two-step sequence:
// Shift+D, then Ctrl+F12.
const QKeySequence kShowDebugCloudConnectInfo = Keys(Ctrl | Shift | Qt::Key_F12);

// Masks and layers
const QKeySequence kInvertMask = Keys(Ctrl | Qt::Key_I);
// A per-platform pair like kFireCameraMacPlatform and kFireCameraWinPlatform: Meta+M on a Mac, and
// Ctrl+M elsewhere, because on a Mac Ctrl+M is the Command+M of kMinimizeMacPlatform.
const QKeySequence kShowMaskMacPlatform = Keys(Meta | Qt::Key_M);
const QKeySequence kShowMaskWinPlatform = Keys(Ctrl | Qt::Key_M);
const QKeySequence kAddLayerFromFile = Keys(Ctrl | Shift | Qt::Key_O);
const QKeySequence kAddTextLayer = Keys(Ctrl | Qt::Key_T);
// Layer commands pair a key with its Shift form: Ctrl+J duplicates and Ctrl+Shift+J stamps, Ctrl+E
// merges and Ctrl+Shift+E merges the visible layers.
const QKeySequence kDuplicateLayer = Keys(Ctrl | Qt::Key_J);
const QKeySequence kMergeLayer = Keys(Ctrl | Qt::Key_E);
const QKeySequence kMergeVisibleLayers = Keys(Ctrl | Shift | Qt::Key_E);
const QKeySequence kNewStampedLayer = Keys(Ctrl | Shift | Qt::Key_J);

}  // namespace VelmKeySequence
