/*
 * Declares the exported QKeySequence constants shared by the suite, one per command, plus the
 * property name used on tool buttons, all defined in VelmKeySequence.cpp. Most hold one key
 * combination, a few are copies of the empty kUndefinedKeySequence, and kShowDebugDialog holds two
 * steps. They are objects with dynamic initialization, so static initializers in other files
 * should not read them: the order of construction across files is unspecified. To test whether a
 * command has a key, use isEmpty() rather than comparing with a particular chord.
 */
#pragma once
// The suite's shared keyboard shortcuts. Qt's Ctrl is the Command key on a Mac keyboard
// and Meta the Control key; constants whose names end in a platform apply only there.
// Several constants share keys: applications bind only those that fit their context.
#include <QKeySequence>

#include "VelmCore/VelmCoreExport.h"

// Name of the dynamic property in which a tool button keeps its key sequence.
VELM_EXPORT extern const char* const kToolButtonKeySequenceProperty;

namespace VelmKeySequence {

// General
VELM_EXPORT extern const QKeySequence kUndefinedKeySequence;

// Modules
VELM_EXPORT extern const QKeySequence kModuleKalvoren;
// Module keys in order are G, D, S, Y, A and I, and kModuleQuorvane, kModuleFennrick and
// kModuleCirravel are empty.
VELM_EXPORT extern const QKeySequence kModuleBrastic;
VELM_EXPORT extern const QKeySequence kModuleSovenn;
VELM_EXPORT extern const QKeySequence kModuleAmbrel;
VELM_EXPORT extern const QKeySequence kModuleObrinel;
VELM_EXPORT extern const QKeySequence kModuleMirodane;
VELM_EXPORT extern const QKeySequence kModuleQuorvane;
VELM_EXPORT extern const QKeySequence kModuleFennrick;
VELM_EXPORT extern const QKeySequence kModuleCirravel;

// Development sliders
VELM_EXPORT extern const QKeySequence kBrasticSliderExposure;
// Every slider key carries Alt and no other modifier.
VELM_EXPORT extern const QKeySequence kBrasticSliderContrast;
VELM_EXPORT extern const QKeySequence kBrasticSliderHighlights;
VELM_EXPORT extern const QKeySequence kBrasticSliderMidtones;
VELM_EXPORT extern const QKeySequence kBrasticSliderShadows;
VELM_EXPORT extern const QKeySequence kBrasticSliderWhites;
VELM_EXPORT extern const QKeySequence kBrasticSliderBlacks;
VELM_EXPORT extern const QKeySequence kBrasticSliderTemperature;
VELM_EXPORT extern const QKeySequence kBrasticSliderTint;
VELM_EXPORT extern const QKeySequence kBrasticSliderSaturation;
VELM_EXPORT extern const QKeySequence kBrasticSliderVibrance;

// Tools
VELM_EXPORT extern const QKeySequence kToolQuickMask;
// Tool keys are mostly bare letters. The ones with modifiers are the Shift forms of H, P, S, L and
// Q, the Alt and Alt+Shift forms of L, Ctrl+R and Ctrl+Alt+Shift+W.
VELM_EXPORT extern const QKeySequence kToolAIQuickMask;
VELM_EXPORT extern const QKeySequence kToolBlurMask;
VELM_EXPORT extern const QKeySequence kToolChiselMask;
VELM_EXPORT extern const QKeySequence kToolLineMask;
VELM_EXPORT extern const QKeySequence kToolCloneStamp;
VELM_EXPORT extern const QKeySequence kToolCrop;
VELM_EXPORT extern const QKeySequence kToolHealingBrush;
VELM_EXPORT extern const QKeySequence kToolLiquifyPush;
VELM_EXPORT extern const QKeySequence kToolLiquifyBloat;
VELM_EXPORT extern const QKeySequence kToolLiquifyPinch;
VELM_EXPORT extern const QKeySequence kToolMaskingBrush;
VELM_EXPORT extern const QKeySequence kToolSprindle;
VELM_EXPORT extern const QKeySequence kToolTesselBrush;
VELM_EXPORT extern const QKeySequence kToolTesselEraser;
VELM_EXPORT extern const QKeySequence kToolRefineBrush;
VELM_EXPORT extern const QKeySequence kToolRetouchBrush;
VELM_EXPORT extern const QKeySequence kToolVarrow;
VELM_EXPORT extern const QKeySequence kToolTransform;
VELM_EXPORT extern const QKeySequence kToolZoomPan;

// Masks and brushes
VELM_EXPORT extern const QKeySequence kMaskShowToggle;
// Brush size, feather, opacity and angle all step on the bracket keys and differ only in their
// modifiers.
VELM_EXPORT extern const QKeySequence kBrushSizeIncrement;
VELM_EXPORT extern const QKeySequence kBrushSizeDecrement;
VELM_EXPORT extern const QKeySequence kBrushFeatherIncrement;
VELM_EXPORT extern const QKeySequence kBrushFeatherDecrement;
// The ten fixed opacities are Alt+1 to Alt+9, plus Alt+0 for the full value.
VELM_EXPORT extern const QKeySequence kBrushOpacity10Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity20Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity30Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity40Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity50Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity60Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity70Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity80Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity90Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacity100Percent;
VELM_EXPORT extern const QKeySequence kBrushOpacityIncrement;
VELM_EXPORT extern const QKeySequence kBrushOpacityDecrement;
VELM_EXPORT extern const QKeySequence kBrushAngleIncrement;
VELM_EXPORT extern const QKeySequence kBrushAngleDecrement;
VELM_EXPORT extern const QKeySequence kBrushModeToggle;
// Bare H, while the chisel mask tool takes Shift+H.
VELM_EXPORT extern const QKeySequence kHealOverlayToggle;

// Documents and files
VELM_EXPORT extern const QKeySequence kNewCanvas;
// From kCanvasSize on, in declaration order: Ctrl+Alt+C, Ctrl+B, Ctrl+F, Ctrl+Shift+S, nothing for
// kSaveAs, the two kFireCamera chords, then Ctrl+P and Ctrl+Q.
VELM_EXPORT extern const QKeySequence kCanvasSize;
VELM_EXPORT extern const QKeySequence kBrowseFolder;
VELM_EXPORT extern const QKeySequence kSearchByText;
VELM_EXPORT extern const QKeySequence kQuickExport;
VELM_EXPORT extern const QKeySequence kSaveAs;
VELM_EXPORT extern const QKeySequence kFireCameraMacPlatform;
VELM_EXPORT extern const QKeySequence kFireCameraWinPlatform;
VELM_EXPORT extern const QKeySequence kPrint;
VELM_EXPORT extern const QKeySequence kExit;

// Editing
VELM_EXPORT extern const QKeySequence kUndo;
// Editing uses the common Ctrl chords (Z, Shift+Z, A, D, X, C, V and K) plus the bare slash,
// Delete and Backspace keys.
VELM_EXPORT extern const QKeySequence kRedo;
VELM_EXPORT extern const QKeySequence kSelectAll;
VELM_EXPORT extern const QKeySequence kSelectNone;
VELM_EXPORT extern const QKeySequence kDeselect;
VELM_EXPORT extern const QKeySequence kCut;
VELM_EXPORT extern const QKeySequence kCopy;
VELM_EXPORT extern const QKeySequence kPaste;
VELM_EXPORT extern const QKeySequence kDelete;
VELM_EXPORT extern const QKeySequence kDeleteBackspace;
VELM_EXPORT extern const QKeySequence kPreferences;

// View and zoom
VELM_EXPORT extern const QKeySequence kThumbnailsBiggerPlus;
// Zoom-in and bigger thumbnails each have a Plus and an Equal variant; bind both for one action.
VELM_EXPORT extern const QKeySequence kThumbnailsBiggerEqual;
VELM_EXPORT extern const QKeySequence kThumbnailsSmaller;
VELM_EXPORT extern const QKeySequence kZoomInPlus;
VELM_EXPORT extern const QKeySequence kZoomInEqual;
VELM_EXPORT extern const QKeySequence kZoomOut;
VELM_EXPORT extern const QKeySequence kZoomFitToScreen;
VELM_EXPORT extern const QKeySequence kZoomActualPixels;
VELM_EXPORT extern const QKeySequence kSearchAdvancedEnable;
VELM_EXPORT extern const QKeySequence kFilterText;
VELM_EXPORT extern const QKeySequence kFilterReset;
// Alt+J and Alt+Shift+J choose between the clipping overlay and the focus-mask overlay.
VELM_EXPORT extern const QKeySequence kMaskShowClipping;
VELM_EXPORT extern const QKeySequence kMaskShowFocusMask;
VELM_EXPORT extern const QKeySequence kPreviewShowToggle;
VELM_EXPORT extern const QKeySequence kPreviewCompare;
VELM_EXPORT extern const QKeySequence kSoftProofingEnable;
VELM_EXPORT extern const QKeySequence kAutoHideToolBarOptionsBar;
// The five view modes are the bare letters G, E, F, C and M.
VELM_EXPORT extern const QKeySequence kViewModeThumbnail;
VELM_EXPORT extern const QKeySequence kViewModePhoto;
VELM_EXPORT extern const QKeySequence kViewModeFilmstrip;
VELM_EXPORT extern const QKeySequence kViewModeCompare;
VELM_EXPORT extern const QKeySequence kViewModeMap;

// Albums, ratings and labels
VELM_EXPORT extern const QKeySequence kRemoveFromAlbumDelete;
// Empty: creating a smart album has no key.
VELM_EXPORT extern const QKeySequence kAlbumMenuCreateSmartAlbum;
VELM_EXPORT extern const QKeySequence kRemoveFromAlbumBackspace;
// Ratings and labels take the bare number row: backtick clears, 1 to 5 are stars, and 6 to 9 and 0
// are colours.
VELM_EXPORT extern const QKeySequence kClearStars;
VELM_EXPORT extern const QKeySequence kStars1;
VELM_EXPORT extern const QKeySequence kStars2;
VELM_EXPORT extern const QKeySequence kStars3;
VELM_EXPORT extern const QKeySequence kStars4;
VELM_EXPORT extern const QKeySequence kStars5;
VELM_EXPORT extern const QKeySequence kRed;
VELM_EXPORT extern const QKeySequence kYellow;
VELM_EXPORT extern const QKeySequence kGreen;
VELM_EXPORT extern const QKeySequence kBlue;
VELM_EXPORT extern const QKeySequence kPurple;
// Like, dislike and clear are the bare letters P, X and U.
VELM_EXPORT extern const QKeySequence kLike;
VELM_EXPORT extern const QKeySequence kDislike;
VELM_EXPORT extern const QKeySequence kClearLikeDislike;

// Image and settings
VELM_EXPORT extern const QKeySequence kRotate90DegreesCW;
// Ctrl+[ rotates counter-clockwise, and the Ctrl+] above rotates clockwise.
VELM_EXPORT extern const QKeySequence kRotate90DegreesCCW;
// In declaration order: Ctrl+Shift+R, Ctrl+Shift+C, Ctrl+Shift+V, Ctrl+Alt+V, Ctrl+Alt+S,
// Ctrl+Alt+Shift+S, Ctrl+', Ctrl+S and Ctrl+Alt+Shift+N.
VELM_EXPORT extern const QKeySequence kResetAllSettings;
VELM_EXPORT extern const QKeySequence kCopySettings;
VELM_EXPORT extern const QKeySequence kPasteSettings;
VELM_EXPORT extern const QKeySequence kPasteSettingsPreviousEdit;
VELM_EXPORT extern const QKeySequence kSyncSettings;
VELM_EXPORT extern const QKeySequence kSyncAllSettings;
VELM_EXPORT extern const QKeySequence kCreateVersion;
VELM_EXPORT extern const QKeySequence kSaveSettings;
VELM_EXPORT extern const QKeySequence kNewSnapshot;

// Windows and panels
VELM_EXPORT extern const QKeySequence kDualModeShow;
// Dual mode uses Ctrl+F11 and Ctrl+Shift+F11, and bare F11 is kFullScreenWinPlatform.
VELM_EXPORT extern const QKeySequence kDualModeFullScreenMode;
VELM_EXPORT extern const QKeySequence kMinimizeMacPlatform;
VELM_EXPORT extern const QKeySequence kFullScreenMacPlatform;
VELM_EXPORT extern const QKeySequence kFullScreenWinPlatform;
VELM_EXPORT extern const QKeySequence kFullScreenPreview;
// Each pane is Ctrl with the matching digit, from 1 to 9.
VELM_EXPORT extern const QKeySequence kTogglePane1;
VELM_EXPORT extern const QKeySequence kTogglePane2;
VELM_EXPORT extern const QKeySequence kTogglePane3;
VELM_EXPORT extern const QKeySequence kTogglePane4;
VELM_EXPORT extern const QKeySequence kTogglePane5;
VELM_EXPORT extern const QKeySequence kTogglePane6;
VELM_EXPORT extern const QKeySequence kTogglePane7;
VELM_EXPORT extern const QKeySequence kTogglePane8;
VELM_EXPORT extern const QKeySequence kTogglePane9;
// Ctrl+F1, and kOpenQuickViewBrowser is Alt+Up.
VELM_EXPORT extern const QKeySequence kToggleSearchBar;
VELM_EXPORT extern const QKeySequence kOpenQuickViewBrowser;
// Ctrl+Left and Ctrl+Right act on one side, and Tab alone acts on both.
VELM_EXPORT extern const QKeySequence kTogglePanelLeft;
VELM_EXPORT extern const QKeySequence kTogglePanelRight;
VELM_EXPORT extern const QKeySequence kTogglePanelLeftAndRight;
// Ctrl+Alt+Shift+I, while kInvertMask is Ctrl+I.
VELM_EXPORT extern const QKeySequence kShowProperties;
VELM_EXPORT extern const QKeySequence kQuickSlideshowStart;

// Diagnostics
VELM_EXPORT extern const QKeySequence kShowDebugDialog;
// kShowDebugDialog matches only after two presses, Shift+D and then Ctrl+F12, while this one is
// the single chord Ctrl+Shift+F12.
VELM_EXPORT extern const QKeySequence kShowDebugCloudConnectInfo;

// Masks and layers
VELM_EXPORT extern const QKeySequence kInvertMask;
// A per-platform pair like the kFireCamera one: Meta+M for the Mac and Ctrl+M for the other
// platform.
VELM_EXPORT extern const QKeySequence kShowMaskMacPlatform;
VELM_EXPORT extern const QKeySequence kShowMaskWinPlatform;
// Layer keys in declaration order: Ctrl+Shift+O, Ctrl+T, Ctrl+J, Ctrl+E, Ctrl+Shift+E and
// Ctrl+Shift+J.
VELM_EXPORT extern const QKeySequence kAddLayerFromFile;
VELM_EXPORT extern const QKeySequence kAddTextLayer;
VELM_EXPORT extern const QKeySequence kDuplicateLayer;
VELM_EXPORT extern const QKeySequence kMergeLayer;
VELM_EXPORT extern const QKeySequence kMergeVisibleLayers;
VELM_EXPORT extern const QKeySequence kNewStampedLayer;

}  // namespace VelmKeySequence
