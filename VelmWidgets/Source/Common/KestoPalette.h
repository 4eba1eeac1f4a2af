#pragma once
// The theme's vocabulary: palette groups (the state a control is drawn in) and palette roles
// (what is drawn). Both are registered with the meta-object system, so that theme files can
// name them and names convert to values and back.
#include <QObject>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoPalette {
  Q_GADGET

 public:
  // The value 2 is not used.
  enum PaletteGroup { Normal = 0, Disabled = 1, Highlighted = 3 };
  Q_ENUM(PaletteGroup)

  enum PaletteRole {
    DefaultRole = 0,
    WindowBackground,
    WindowText,
    Accent,
    HighlightedText,
    HighlightedTextBackground,
    ButtonBackground,
    ButtonText,
    AlternateButtonBackground,
    AlternateButtonText,
    AccentButtonBackground,
    AccentButtonText,
    TobButtonBackground,
    TobButtonText,
    BlueAccentButtonBackground,
    GreenAccentButtonBackground,
    OrangeAccentButtonBackground,
    PurpleAccentButtonBackground,
    RedAccentButtonBackground,
    TabButtonBackground,
    TabButtonText,
    TabBarBackground,
    TabBarText,
    MenuItemBackground,
    MenuItemText,
    SpinBoxBackground,
    SpinBoxText,
    ComboBoxBackground,
    ComboBoxText,
    LineEditBackgroundNone,
    LineEditBackground,
    TokenBoxBackground,
    LineEditText,
    ToolButtonIconBackground,
    ToolButtonText,
    ModuleToolButtonText,
    Checkmark,
    Checkbox,
    FrameBackground,
    FrameRaisedBackground,
    FrameSunkenBackground,
    FrameLine,
    FrameOverlayBackground,
    PaneBackground,
    PaneLine,
    PaneHeaderText,
    SubPaneHeaderText,
    SliderGrove,
    SliderHandle,
    SliderValue,
    ViewItemText,
    ViewItemBackground,
    CategoryViewItemBackground,
    GroupBoxText,
    GroupBoxFrameBackground,
    GroupBoxContentsBackground,
    ScrollBar,
    ProgressBarGroove,
    ProgressBarContents,
    SplitterBackground,
    SplitterHandle
  };
  Q_ENUM(PaletteRole)
};
