/*
 * The constructor resets the shared record and statuses, points both slots of every set-up table
 * at this class's static functions, and fills the resize tables. It then calls libraryLoaded. The
 * destructor calls libraryUnloaded and zeroes every table, so two nested objects leave the tables
 * null once the inner one ends. Each fake writes its arguments into record() and returns the
 * matching field of statuses(), so a test sets a status after construction to make one step fail.
 * The init functions store both sizes in the spec block, and GetSrcRoi reads them back to scale
 * regions.
 */
#pragma once
// Test helper: a stand-in for Intel IPP's resize primitives, installed in CIppBlitter's class
// tables for the life of a FakeIpp object. It records what the blitter passes and answers with
// simple, predictable values: the source region of a destination region is the region scaled by
// the size ratio, the borders are 1, 2, 3, 4 (left, top, right, bottom), and a resize fills its
// destination rectangle with kFill.
#include <stdint.h>
#include <string.h>

#include "VelmAccelerate/CIppBlitter.h"

class FakeIpp {
 public:
  typedef CIppBlitter B;
  static constexpr uint8_t kFill = 0x5A;

  // The defaults are values no fake writes, so a test can tell that a call never happened;
  // borderValue starts at 1 so that a null passed by the blitter still shows.
  struct Record {
    int interpolation = -1;
    int antialiasing = -1;
    const char* init = "";
    float cubicB = 0, cubicC = 0;
    unsigned lobes = 0;
    unsigned bufferChannels = 0;
    const char* resize = "";
    const void* src = nullptr;
    int srcStep = 0, dstStep = 0;
    B::IppPoint dstOffset{};
    B::IppSize dstSize{};
    int borderType = -1;
    const void* borderValue = reinterpret_cast<const void*>(1);
  };

  // Statuses the fake answers with (0: success).
  struct Statuses {
    // A nonzero field makes the matching fake return it. For resize, the check comes before the
    // fill, so a failed resize leaves the destination untouched.
    int getSize = 0, init = 0, getSrcRoi = 0, resize = 0;
  };

  static Record& record() {
    static Record r;
    return r;
  }
  static Statuses& statuses() {
    static Statuses s;
    return s;
  }

  FakeIpp() {
    record() = Record();
    statuses() = Statuses();
    for (int d = 0; d < 2; ++d) {
      B::sIppGetSizeProcMap[d] = GetSize;
      B::sIppNearestInitProcMap[d] = NearestInit;
      B::sIppLinearInitProcMap[d] = LinearInit;
      B::sIppCubicInitProcMap[d] = CubicInit;
      B::sIppLanczosInitProcMap[d] = LanczosInit;
      B::sIppGetBufferSizeProcMap[d] = GetBufferSize;
      B::sIppGetBorderSizeProcMap[d] = GetBorderSize;
      B::sIppGetRoiProcMap[d] = GetSrcRoi;
    }
    // Mode index 0 and channel index 1 of the resize tables are left as they were.
    for (int mode = 1; mode < 4; ++mode)
      for (int c : {0, 2, 3}) {
        B::sIpp8ResizeProcMap[mode][c] = Resize<uint8_t, 0>;
        B::sIpp16ResizeProcMap[mode][c] = Resize<uint16_t, 1>;
      }
    for (int c : {0, 2, 3}) {
      B::sIpp8NearestResizeProcMap[c] = NearestResize<uint8_t, 0>;
      B::sIpp16NearestResizeProcMap[c] = NearestResize<uint16_t, 1>;
    }
    B::libraryLoaded(nullptr);
  }

  ~FakeIpp() {
    B::libraryUnloaded(nullptr);
    // Every table is zeroed after unloading, so no later code can reach these functions through
    // it.
    memset(B::sIppGetSizeProcMap, 0, sizeof(B::sIppGetSizeProcMap));
    memset(B::sIppNearestInitProcMap, 0, sizeof(B::sIppNearestInitProcMap));
    memset(B::sIppLinearInitProcMap, 0, sizeof(B::sIppLinearInitProcMap));
    memset(B::sIppCubicInitProcMap, 0, sizeof(B::sIppCubicInitProcMap));
    memset(B::sIppLanczosInitProcMap, 0, sizeof(B::sIppLanczosInitProcMap));
    memset(B::sIppGetBufferSizeProcMap, 0, sizeof(B::sIppGetBufferSizeProcMap));
    memset(B::sIppGetBorderSizeProcMap, 0, sizeof(B::sIppGetBorderSizeProcMap));
    memset(B::sIppGetRoiProcMap, 0, sizeof(B::sIppGetRoiProcMap));
    memset(B::sIpp8ResizeProcMap, 0, sizeof(B::sIpp8ResizeProcMap));
    memset(B::sIpp16ResizeProcMap, 0, sizeof(B::sIpp16ResizeProcMap));
    memset(B::sIpp8NearestResizeProcMap, 0, sizeof(B::sIpp8NearestResizeProcMap));
    memset(B::sIpp16NearestResizeProcMap, 0, sizeof(B::sIpp16NearestResizeProcMap));
  }

  FakeIpp(const FakeIpp&) = delete;
  FakeIpp& operator=(const FakeIpp&) = delete;

 private:
  // What the fake keeps in the resize set-up block.
  struct Spec {
    B::IppSize src, dst;
  };

  // specSize is sizeof(Spec) so the block the blitter hands to the init functions holds Store's
  // copy, and initSize 32 matches the 32 bytes LinearInit writes into its init buffer.
  static int GetSize(B::IppSize, B::IppSize, int interpolation, int antialiasing, int* specSize, int* initSize) {
    record().interpolation = interpolation;
    record().antialiasing = antialiasing;
    *specSize = sizeof(Spec);
    *initSize = 32;
    return statuses().getSize;
  }
  // The name and sizes are stored even when statuses().init is nonzero, so a failing init still
  // records which method was chosen.
  static int Store(const char* name, B::IppSize src, B::IppSize dst, B::IppSpec* spec) {
    record().init = name;
    const Spec s{src, dst};
    memcpy(spec, &s, sizeof(s));
    return statuses().init;
  }
  static int NearestInit(B::IppSize src, B::IppSize dst, B::IppSpec* spec) { return Store("nearest", src, dst, spec); }
  static int LinearInit(B::IppSize src, B::IppSize dst, B::IppSpec* spec, unsigned char* init) {
    memset(init, 1, 32);
    return Store("linear", src, dst, spec);
  }
  static int CubicInit(B::IppSize src, B::IppSize dst, float b, float c, B::IppSpec* spec, unsigned char*) {
    record().cubicB = b;
    record().cubicC = c;
    return Store("cubic", src, dst, spec);
  }
  static int LanczosInit(B::IppSize src, B::IppSize dst, unsigned lobes, B::IppSpec* spec, unsigned char*) {
    record().lobes = lobes;
    return Store("lanczos", src, dst, spec);
  }
  static int GetBufferSize(const B::IppSpec*, B::IppSize, unsigned channels, int* size) {
    record().bufferChannels = channels;
    *size = 256;
    return 0;
  }
  static int GetBorderSize(const B::IppSpec*, B::IppBorderSize* border) {
    *border = {1, 2, 3, 4};
    return 0;
  }
  // The regions are scaled by multiplying before dividing, with truncation. With src 100x50 and
  // dst 200x100, offset (10,20) and size (30,40) give offset (5,10) and size (15,20).
  static int GetSrcRoi(const B::IppSpec* spec, B::IppPoint dstOffset, B::IppSize dstSize, B::IppPoint* srcOffset,
                       B::IppSize* srcSize) {
    Spec s;
    memcpy(&s, spec, sizeof(s));
    srcOffset->x = dstOffset.x * s.src.width / s.dst.width;
    srcOffset->y = dstOffset.y * s.src.height / s.dst.height;
    srcSize->width = dstSize.width * s.src.width / s.dst.width;
    srcSize->height = dstSize.height * s.src.height / s.dst.height;
    return statuses().getSrcRoi;
  }
  template <class T>
  static void Fill(T* dst, int dstStep, B::IppSize size, int channels) {
    for (int y = 0; y < size.height; ++y)
      memset(reinterpret_cast<unsigned char*>(dst) + y * dstStep, kFill, sizeof(T) * size.width * channels);
  }
  template <class T, int Depth>
  static int Resize(const T* src, int srcStep, T* dst, int dstStep, B::IppPoint offset, B::IppSize size, int border,
                    const T* borderValue, const B::IppSpec*, unsigned char*) {
    Record& r = record();
    r.resize = Depth == 0 ? "resize8" : "resize16";
    r.src = src;
    r.srcStep = srcStep;
    r.dstStep = dstStep;
    r.dstOffset = offset;
    r.dstSize = size;
    r.borderType = border;
    r.borderValue = borderValue;
    if (statuses().resize) return statuses().resize;
    // The channel count comes from the last GetBufferSize call. If that call never happened, it is
    // 0 and nothing is filled.
    Fill(dst, dstStep, size, static_cast<int>(r.bufferChannels));
    return 0;
  }
  template <class T, int Depth>
  static int NearestResize(const T* src, int srcStep, T* dst, int dstStep, B::IppPoint offset, B::IppSize size,
                           const B::IppSpec*, unsigned char*) {
    Record& r = record();
    r.resize = Depth == 0 ? "nearest8" : "nearest16";
    r.src = src;
    r.srcStep = srcStep;
    r.dstStep = dstStep;
    r.dstOffset = offset;
    r.dstSize = size;
    if (statuses().resize) return statuses().resize;
    Fill(dst, dstStep, size, static_cast<int>(r.bufferChannels));
    return 0;
  }
};
