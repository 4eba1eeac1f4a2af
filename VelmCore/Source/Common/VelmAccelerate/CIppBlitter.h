#pragma once
// The blitter over Intel IPP's image-resize primitives. It serves nearest, linear, cubic and
// Lanczos resampling of 8-bit and 16-bit samples with one, three or four channels, and lets
// IPP replicate edge pixels where the caller's source ends at the image edge.
//
// The class tables hold IPP's functions once its library is loaded; only then does the class
// report itself available. Where IPP is absent the tables stay empty, isSupported answers no
// and every blit goes to the built-in resampler.
#include <stdint.h>

#include "CBlitter.h"

class VELM_EXPORT CIppBlitter : public CBlitter {
 public:
  // IPP's value types; statuses are IPP's, 0 for success.
  typedef int IppStatus;
  struct IppSize {
    int width;
    int height;
  };
  struct IppPoint {
    int x;
    int y;
  };
  struct IppBorderSize {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
  };
  typedef unsigned char IppSpec;  // IPP's opaque resize specification

  // IPP's interpolation types and border flags.
  enum : int { kIppNearest = 1, kIppLinear = 2, kIppCubic = 6, kIppLanczos = 16 };
  enum : int {
    kIppBorderRepl = 1,
    kIppBorderInMemTop = 16,
    kIppBorderInMemBottom = 32,
    kIppBorderInMemLeft = 64,
    kIppBorderInMemRight = 128
  };

  typedef IppStatus (*GetSizeProc)(IppSize src, IppSize dst, int interpolation, int antialiasing, int* specSize,
                                   int* initBufferSize);
  typedef IppStatus (*NearestInitProc)(IppSize src, IppSize dst, IppSpec* spec);
  typedef IppStatus (*LinearInitProc)(IppSize src, IppSize dst, IppSpec* spec, unsigned char* initBuffer);
  typedef IppStatus (*CubicInitProc)(IppSize src, IppSize dst, float b, float c, IppSpec* spec,
                                     unsigned char* initBuffer);
  typedef IppStatus (*LanczosInitProc)(IppSize src, IppSize dst, unsigned int lobes, IppSpec* spec,
                                       unsigned char* initBuffer);
  typedef IppStatus (*GetBufferSizeProc)(const IppSpec* spec, IppSize dst, unsigned int channels, int* bufferSize);
  typedef IppStatus (*GetBorderSizeProc)(const IppSpec* spec, IppBorderSize* border);
  typedef IppStatus (*GetSrcRoiProc)(const IppSpec* spec, IppPoint dstOffset, IppSize dstSize, IppPoint* srcOffset,
                                     IppSize* srcSize);
  typedef IppStatus (*Resize8Proc)(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, IppPoint dstOffset,
                                   IppSize dstSize, int borderType, const uint8_t* borderValue, const IppSpec* spec,
                                   unsigned char* buffer);
  typedef IppStatus (*Resize16Proc)(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep,
                                    IppPoint dstOffset, IppSize dstSize, int borderType, const uint16_t* borderValue,
                                    const IppSpec* spec, unsigned char* buffer);
  typedef IppStatus (*NearestResize8Proc)(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                                          IppPoint dstOffset, IppSize dstSize, const IppSpec* spec,
                                          unsigned char* buffer);
  typedef IppStatus (*NearestResize16Proc)(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep,
                                           IppPoint dstOffset, IppSize dstSize, const IppSpec* spec,
                                           unsigned char* buffer);

  // Class tables: index 0 for 8-bit and 1 for 16-bit samples; resize tables by
  // [mode][channels - 1].
  static bool sAvailable;
  static GetSizeProc sIppGetSizeProcMap[2];
  static NearestInitProc sIppNearestInitProcMap[2];
  static LinearInitProc sIppLinearInitProcMap[2];
  static CubicInitProc sIppCubicInitProcMap[2];
  static LanczosInitProc sIppLanczosInitProcMap[2];
  static GetBufferSizeProc sIppGetBufferSizeProcMap[2];
  static GetBorderSizeProc sIppGetBorderSizeProcMap[2];
  static GetSrcRoiProc sIppGetRoiProcMap[2];
  static Resize8Proc sIpp8ResizeProcMap[4][4];
  static Resize16Proc sIpp16ResizeProcMap[4][4];
  static NearestResize8Proc sIpp8NearestResizeProcMap[4];
  static NearestResize16Proc sIpp16NearestResizeProcMap[4];

  // Available, channels 1, 3 or 4, bits 8 or 16 and mode 0 to 3.
  static bool isSupported(VelmAccelerateBlitMode mode, unsigned int channels, unsigned int bits);
  // Marks the class available when the tables hold IPP's functions (filled by whoever loaded
  // the library; on this platform nothing does). Always 0.
  static VelmErrorStatus libraryLoaded(void* unused);
  // Marks the class unavailable; the tables and existing blitters are untouched. Always 0.
  static VelmErrorStatus libraryUnloaded(void* unused);

  CIppBlitter() = default;
  ~CIppBlitter() override;

  VelmErrorStatus setup(_VelmRect src, _VelmRect dst, unsigned int channels, unsigned int bits,
                        VelmAccelerateBlitMode mode) override;
  VelmErrorStatus getROI(_VelmRect dst, _VelmRect& srcROI, _VelmRect& srcFilterROI) override;
  VelmErrorStatus blit(unsigned char* src, unsigned int srcRowBytes, _VelmRect srcROI, _VelmRect srcFilterROI,
                       unsigned char* dst, unsigned int dstRowBytes, _VelmRect dstRect) override;

  // The IPP interpolation type in use and the border widths IPP reported, after setup.
  int interpolation() const { return fInterpolation; }
  IppBorderSize borderSize() const { return fBorder; }

 private:
  void releaseBuffers();

  int32_t fSrcWidth = 0;
  int32_t fSrcHeight = 0;
  int32_t fDstWidth = 0;
  int32_t fDstHeight = 0;
  uint32_t fChannels = 0;
  uint32_t fBits = 0;
  uint32_t fBytesPerPixel = 0;
  int fInterpolation = 0;
  IppBorderSize fBorder = {0, 0, 0, 0};
  IppSpec* fSpec = nullptr;
  unsigned char* fBuffer = nullptr;
  GetSizeProc fGetSize = nullptr;
  NearestInitProc fNearestInit = nullptr;
  LinearInitProc fLinearInit = nullptr;
  CubicInitProc fCubicInit = nullptr;
  LanczosInitProc fLanczosInit = nullptr;
  GetBufferSizeProc fGetBufferSize = nullptr;
  GetBorderSizeProc fGetBorderSize = nullptr;
  GetSrcRoiProc fGetSrcRoi = nullptr;
  Resize8Proc fResize8 = nullptr;
  Resize16Proc fResize16 = nullptr;
  NearestResize8Proc fNearestResize8 = nullptr;
  NearestResize16Proc fNearestResize16 = nullptr;
};
