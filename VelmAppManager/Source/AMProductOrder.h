#pragma once
// The order shared by the Installed and Available lists: the key of a product year and
// name. Higher years come first, then the flagship (a name containing "Lumatrix", without
// regard to case), then the names in QString order (case-sensitive, by UTF-16 units).
#include <QString>

#include <tuple>

inline auto AMProductOrderKey(int year, const QString& name) {
  return std::make_tuple(-year, !name.contains(QLatin1String("Lumatrix"), Qt::CaseInsensitive), name);
}
