// What the benches that drive the application's widgets share.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace velm_bench {

// A root of its own: the settings and data folders the models read are the bench's; widgets
// are drawn offscreen. Called before the application object is made.
inline void UseRootOfItsOwn(const QTemporaryDir& root) {
  setenv("HOME", qUtf8Printable(root.path()), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    setenv(name, qUtf8Printable(root.path() + QLatin1Char('/') + QString::fromLatin1(name)), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace velm_bench
