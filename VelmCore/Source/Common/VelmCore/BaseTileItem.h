#pragma once
// One item of a tile catalogue (BaseTileSet): its keys (row, column, type, id, sub-id, in
// that order of sorting), a state and an optional image it holds one reference to.
//
// Threads: no lock; a catalogue is used by one thread at a time.
#include <CoreFoundation/CoreFoundation.h>

#include "CBaseCore.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmImageTypes.h"

typedef int32_t BaseTileItemType;

class VELM_EXPORT BaseTileItem : public CBaseCore {
 public:
  BaseTileItem();
  BaseTileItem(int32_t id, int32_t subID, BaseTileItemType type, int32_t row, int32_t col);
  ~BaseTileItem() override;

  // New keys, flag 1, state 0 and no image (the one held is released): 0.
  int init(int32_t id, int32_t subID, BaseTileItemType type, int32_t row, int32_t col);
  // Retains the new image, releases the old.
  void setImage(__VelmImage* newImage);
  // By row, then col, type, id and subID, each ascending; a comparator of CoreFoundation arrays.
  static CFComparisonResult compare(const void* a, const void* b, void* context);

  // ---- fields, in declaration order ----
  CoreRef<__VelmImage> image;
  int32_t row = -1;
  int32_t col = -1;
  uint8_t flag = 1;
  int32_t id = -1;
  int32_t subID = -1;
  BaseTileItemType type = 0;
  int32_t state = 0;
};
