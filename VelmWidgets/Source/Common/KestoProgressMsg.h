#pragma once
// One progress update sent from a worker thread to the GUI thread: title, stage name, stage
// count, stage value and the core's command (1 begin stage, 2 update stage, 3 end stage).
#include <CoreFoundation/CoreFoundation.h>

#include <QMetaType>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class KestoProgressMsg {
 public:
  // Empty strings; the sender fills the numbers before use.
  KestoProgressMsg();
  KestoProgressMsg(const KestoProgressMsg& other);
  KestoProgressMsg& operator=(const KestoProgressMsg& other);
  ~KestoProgressMsg();

  // A null string leaves the stage name as it is.
  void setStageName(const __CFString* name);
  void setTitle(const QString& title);

  QString fStageName;
  QString fTitle;
  int fCommand = 0;
  int fStageCount = 0;
  int fStageValue = 0;
};

Q_DECLARE_METATYPE(KestoProgressMsg)
