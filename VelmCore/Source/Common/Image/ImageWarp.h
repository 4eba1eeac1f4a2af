#pragma once
// The affine image warp behind the VelmImageTransformImage functions: the copy shortcut,
// the source region fetched once through a region accessor, and the destination written
// row by row through another, with the sampling loops of WarpKernels. Runs on the calling
// thread and keeps no state; the accessors' failures come back as the status.
#include "VelmCore/VelmAffineTransform.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"

class ImageWarp {
 public:
  // edge: colour values, null, or replicating (the address that asks for replicated edges).
  static VelmErrorStatus TransformImage(__VelmImage* source, __VelmImage* destination, _VelmRect destinationRect,
                                        const float* edge, const float* replicating, VelmBlitMode method,
                                        VelmAffineTransform transform);
  // Copies sourceRect of source into destinationRect of destination (same size).
  static VelmErrorStatus CopyImage(__VelmImage* source, __VelmImage* destination, _VelmRect sourceRect,
                                   _VelmRect destinationRect);
};
