#include "VelmKeySequence.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct KeyCase {
  const char* name;
  const QKeySequence* sequence;
  const char* keys;  // Qt's portable text; "" for an empty sequence
};

#define K(constant, keys) {#constant, &VelmKeySequence::constant, keys}

const KeyCase kCases[] = {
    K(kUndefinedKeySequence, ""),
    K(kModuleKalvoren, "G"), K(kModuleBrastic, "D"), K(kModuleSovenn, "S"), K(kModuleAmbrel, "Y"),
    K(kModuleObrinel, "A"), K(kModuleMirodane, "I"), K(kModuleQuorvane, ""), K(kModuleFennrick, ""),
    K(kModuleCirravel, ""),
    K(kBrasticSliderExposure, "Alt+Q"), K(kBrasticSliderContrast, "Alt+W"), K(kBrasticSliderHighlights, "Alt+E"),
    K(kBrasticSliderMidtones, "Alt+R"), K(kBrasticSliderShadows, "Alt+T"), K(kBrasticSliderWhites, "Alt+Y"),
    K(kBrasticSliderBlacks, "Alt+U"), K(kBrasticSliderTemperature, "Alt+A"), K(kBrasticSliderTint, "Alt+S"),
    K(kBrasticSliderSaturation, "Alt+D"), K(kBrasticSliderVibrance, "Alt+F"),
    K(kToolQuickMask, "Ctrl+Alt+Shift+W"), K(kToolAIQuickMask, "W"), K(kToolBlurMask, "L"),
    K(kToolChiselMask, "Shift+H"), K(kToolLineMask, "Shift+P"), K(kToolCloneStamp, "Shift+S"), K(kToolCrop, "C"),
    K(kToolHealingBrush, "Q"), K(kToolLiquifyPush, "Shift+L"), K(kToolLiquifyBloat, "Alt+L"),
    K(kToolLiquifyPinch, "Alt+Shift+L"), K(kToolMaskingBrush, "B"), K(kToolSprindle, "M"),
    K(kToolTesselBrush, "Ctrl+R"), K(kToolTesselEraser, "Shift+Q"), K(kToolRefineBrush, "N"),
    K(kToolRetouchBrush, "R"), K(kToolVarrow, "K"), K(kToolTransform, "V"), K(kToolZoomPan, "Z"),
    K(kMaskShowToggle, "O"), K(kBrushSizeIncrement, "]"), K(kBrushSizeDecrement, "["),
    K(kBrushFeatherIncrement, "Shift+]"), K(kBrushFeatherDecrement, "Shift+["),
    K(kBrushOpacity10Percent, "Alt+1"), K(kBrushOpacity20Percent, "Alt+2"), K(kBrushOpacity30Percent, "Alt+3"),
    K(kBrushOpacity40Percent, "Alt+4"), K(kBrushOpacity50Percent, "Alt+5"), K(kBrushOpacity60Percent, "Alt+6"),
    K(kBrushOpacity70Percent, "Alt+7"), K(kBrushOpacity80Percent, "Alt+8"), K(kBrushOpacity90Percent, "Alt+9"),
    K(kBrushOpacity100Percent, "Alt+0"), K(kBrushOpacityIncrement, "Alt+]"), K(kBrushOpacityDecrement, "Alt+["),
    K(kBrushAngleIncrement, "Alt+Shift+]"), K(kBrushAngleDecrement, "Alt+Shift+["),
    K(kBrushModeToggle, "Shift+X"), K(kHealOverlayToggle, "H"),
    K(kNewCanvas, "Ctrl+N"), K(kCanvasSize, "Ctrl+Alt+C"), K(kBrowseFolder, "Ctrl+B"), K(kSearchByText, "Ctrl+F"),
    K(kQuickExport, "Ctrl+Shift+S"), K(kSaveAs, ""), K(kFireCameraMacPlatform, "Meta+Space"),
    K(kFireCameraWinPlatform, "Ctrl+Space"), K(kPrint, "Ctrl+P"), K(kExit, "Ctrl+Q"),
    K(kUndo, "Ctrl+Z"), K(kRedo, "Ctrl+Shift+Z"), K(kSelectAll, "Ctrl+A"), K(kSelectNone, "Ctrl+D"),
    K(kDeselect, "/"), K(kCut, "Ctrl+X"), K(kCopy, "Ctrl+C"), K(kPaste, "Ctrl+V"), K(kDelete, "Del"),
    K(kDeleteBackspace, "Backspace"), K(kPreferences, "Ctrl+K"),
    K(kThumbnailsBiggerPlus, "+"), K(kThumbnailsBiggerEqual, "="), K(kThumbnailsSmaller, "-"),
    K(kZoomInPlus, "Ctrl++"), K(kZoomInEqual, "Ctrl+="), K(kZoomOut, "Ctrl+-"), K(kZoomFitToScreen, "Ctrl+0"),
    K(kZoomActualPixels, "Ctrl+Alt+0"), K(kSearchAdvancedEnable, "Ctrl+L"), K(kFilterText, "Ctrl+Shift+F"),
    K(kFilterReset, "Ctrl+Shift+L"), K(kMaskShowClipping, "Alt+J"), K(kMaskShowFocusMask, "Alt+Shift+J"),
    K(kPreviewShowToggle, "\\"), K(kPreviewCompare, "Ctrl+Y"), K(kSoftProofingEnable, ""),
    K(kAutoHideToolBarOptionsBar, ""), K(kViewModeThumbnail, "G"), K(kViewModePhoto, "E"),
    K(kViewModeFilmstrip, "F"), K(kViewModeCompare, "C"), K(kViewModeMap, "M"),
    K(kRemoveFromAlbumDelete, "Shift+Del"), K(kAlbumMenuCreateSmartAlbum, ""),
    K(kRemoveFromAlbumBackspace, "Shift+Backspace"), K(kClearStars, "`"), K(kStars1, "1"), K(kStars2, "2"),
    K(kStars3, "3"), K(kStars4, "4"), K(kStars5, "5"), K(kRed, "6"), K(kYellow, "7"), K(kGreen, "8"),
    K(kBlue, "9"), K(kPurple, "0"), K(kLike, "P"), K(kDislike, "X"), K(kClearLikeDislike, "U"),
    K(kRotate90DegreesCW, "Ctrl+]"), K(kRotate90DegreesCCW, "Ctrl+["), K(kResetAllSettings, "Ctrl+Shift+R"),
    K(kCopySettings, "Ctrl+Shift+C"), K(kPasteSettings, "Ctrl+Shift+V"), K(kPasteSettingsPreviousEdit, "Ctrl+Alt+V"),
    K(kSyncSettings, "Ctrl+Alt+S"), K(kSyncAllSettings, "Ctrl+Alt+Shift+S"), K(kCreateVersion, "Ctrl+'"),
    K(kSaveSettings, "Ctrl+S"), K(kNewSnapshot, "Ctrl+Alt+Shift+N"),
    K(kDualModeShow, "Ctrl+F11"), K(kDualModeFullScreenMode, "Ctrl+Shift+F11"), K(kMinimizeMacPlatform, "Ctrl+M"),
    K(kFullScreenMacPlatform, "Meta+Ctrl+F"), K(kFullScreenWinPlatform, "F11"), K(kFullScreenPreview, "Shift+F"),
    K(kTogglePane1, "Ctrl+1"), K(kTogglePane2, "Ctrl+2"), K(kTogglePane3, "Ctrl+3"), K(kTogglePane4, "Ctrl+4"),
    K(kTogglePane5, "Ctrl+5"), K(kTogglePane6, "Ctrl+6"), K(kTogglePane7, "Ctrl+7"), K(kTogglePane8, "Ctrl+8"),
    K(kTogglePane9, "Ctrl+9"), K(kToggleSearchBar, "Ctrl+F1"), K(kOpenQuickViewBrowser, "Alt+Up"),
    K(kTogglePanelLeft, "Ctrl+Left"), K(kTogglePanelRight, "Ctrl+Right"), K(kTogglePanelLeftAndRight, "Tab"),
    K(kShowProperties, "Ctrl+Alt+Shift+I"), K(kQuickSlideshowStart, "Alt+Shift+F"),
    K(kShowDebugDialog, "Shift+D, Ctrl+F12"), K(kShowDebugCloudConnectInfo, "Ctrl+Shift+F12"),
    K(kInvertMask, "Ctrl+I"), K(kShowMaskMacPlatform, "Meta+M"), K(kShowMaskWinPlatform, "Ctrl+M"),
    K(kAddLayerFromFile, "Ctrl+Shift+O"), K(kAddTextLayer, "Ctrl+T"), K(kDuplicateLayer, "Ctrl+J"),
    K(kMergeLayer, "Ctrl+E"), K(kMergeVisibleLayers, "Ctrl+Shift+E"), K(kNewStampedLayer, "Ctrl+Shift+J"),
};

#undef K

TEST(VelmKeySequence, TableHoldsEveryConstantWithItsKeys) {
  EXPECT_EQ(std::size(kCases), 166u);
  for (const KeyCase& c : kCases) {
    const QKeySequence expected = QKeySequence::fromString(QString::fromLatin1(c.keys), QKeySequence::PortableText);
    EXPECT_EQ(*c.sequence, expected) << c.name << " is " << c.sequence->toString().toStdString();
    EXPECT_EQ(c.sequence->isEmpty(), std::strlen(c.keys) == 0) << c.name;
  }
}

TEST(VelmKeySequence, PlatformKeysUseQtModifiers) {
  // Ctrl is the Command key of a Mac keyboard and Meta its Control key.
  EXPECT_EQ(VelmKeySequence::kCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(VelmKeySequence::kFullScreenMacPlatform[0], (Qt::META | Qt::CTRL | Qt::Key_F));
  EXPECT_EQ(VelmKeySequence::kShowDebugDialog.count(), 2);
  EXPECT_EQ(VelmKeySequence::kShowDebugDialog[0], (Qt::SHIFT | Qt::Key_D));
  EXPECT_EQ(VelmKeySequence::kShowDebugDialog[1], (Qt::CTRL | Qt::Key_F12));
  for (const KeyCase& c : kCases) {
    if (c.sequence != &VelmKeySequence::kShowDebugDialog && !c.sequence->isEmpty()) {
      EXPECT_EQ(c.sequence->count(), 1) << c.name;
    }
  }
}

TEST(VelmKeySequence, ToolButtonPropertyName) {
  EXPECT_STREQ(kToolButtonKeySequenceProperty, "ToolButtonKeySequence");
}

}  // namespace
