#pragma once
// qstyleoption_cast_promote: the style's view of an option as one of its own extended types.
//
//   KestoStyleOptionButton scratch;
//   const KestoStyleOptionButton* button = qstyleoption_cast_promote(option, scratch);
//
// An option of the expected Qt type that already is the extended type (by its version) is
// returned itself; any other option of that type (a plain Qt option, or another extended
// type over the same Qt option) has its Qt part copied into the scratch option, whose added
// fields keep their defaults, and the scratch is returned. Null for a null option or another
// type: the style then leaves the drawing to its base style.
#include <QStyleOption>

template <typename T>
const T* qstyleoption_cast_promote(const QStyleOption* option, T& scratch) {
  if (option == nullptr || option->type != T::Type) return nullptr;
  if (T::isExtendedVersion(option->version)) return static_cast<const T*>(option);
  using QtOption = typename T::QtOption;
  static_cast<QtOption&>(scratch) = *static_cast<const QtOption*>(option);
  return &scratch;
}
