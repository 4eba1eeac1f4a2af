#pragma once
// Told when a key binding changes from one sequence to another.
#include <QKeySequence>

class IVelmShortcutManagerListener {
 public:
  virtual void keySequenceChanged(const QKeySequence& oldSequence, const QKeySequence& newSequence) = 0;

 protected:
  ~IVelmShortcutManagerListener() = default;
};
