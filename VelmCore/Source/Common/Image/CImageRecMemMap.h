#pragma once
// The memory-mapped store: the pixels live in a temporary file, "map.<address>" in the
// "mapped_files" folder of the process's temporary folder, created with the record and
// removed with it. Only the pages that hold a locked rectangle are mapped; locks of the
// same rectangle share one mapping, which ends with its last unlock.
#include <cstdio>
#include <list>
#include <string>

#include "CImageRec.h"

class VELM_EXPORT CImageRecMemMap : public CImageRec {
 public:
  using CImageRec::Initialize;

  // One mapping of the backing file.
  struct MapEntry {
    int32_t refCount = 1;               // locks sharing the mapping
    uint8_t* reportedPointer = nullptr; // the rectangle's first pixel, handed to callers
    uint8_t* mapBase = nullptr;         // page-aligned start of the mapping
    int64_t mapLength = 0;              // bytes mapped, whole pages
    _VelmRect roi{0, 0, 0, 0};          // the locked rectangle
  };

  CImageRecMemMap() = default;
  ~CImageRecMemMap() override;

  static VelmErrorStatus Create(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                int transparency, bool allocate, CImageRec*& out);

  VelmErrorStatus CreateInstance(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                 int transparency, bool allocate, CImageRec*& out) override;
  // The backing file is made once: a new geometry fails with -1 and the old one stays.
  VelmErrorStatus AdjustBounds(const _VelmRect& rect, int lo, int hi) override;
  uint8_t* LockBuffer() override;
  VelmErrorStatus LockBuffer2(_VelmRect rect, uint8_t*& out) override;
  void UnlockBuffer() override;
  VelmErrorStatus UnlockBuffer2(uint8_t* pointer) override;
  VelmErrorStatus Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t rowBytes,
                       VelmImageIOFlags flags) override;
  VelmErrorStatus Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t rowBytes,
                        VelmImageIOFlags flags) override;
  bool IsContiguous() override;
  VelmErrorStatus Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                        VelmBlitMode mode, __VelmProgress* progress) override;
  VelmErrorStatus ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* dst) override;
  VelmErrorStatus WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, const uint8_t* src) override;
  // Creates the backing file; -1 when one exists already.
  VelmErrorStatus AllocateBuffer() override;
  VelmErrorStatus SyncMapped() { return kVelmNoErr; }

  // ---- fields ----
  std::string path;
  FILE* file = nullptr;
  int64_t fileSize = 0;
  int64_t pageSize = 0;
  std::list<MapEntry> mapEntries;  // newest first

 private:
  void DropReference(std::list<MapEntry>::iterator entry);
  VelmErrorStatus Convert(const _VelmRect& rect, _VelmImageConvertDesc* desc, uint8_t* caller, bool writing);
};
