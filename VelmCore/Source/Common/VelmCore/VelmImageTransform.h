#pragma once
// Affine warps of images: each pixel of a destination rectangle takes the source sampled
// (nearest, bilinear or bicubic Catmull-Rom) at the position that the inverse of the
// transform gives for its centre. The transform maps source coordinates to destination
// coordinates. Samples of 8, 16 and 32 (float) bits on either side; the destination has
// the source's planes or one more, which is set opaque. A transform that only moves by
// whole pixels is a plain copy. Runs on the calling thread; the images are borrowed.
//
// The edge argument says what positions outside the source take: one value (0 to 1) per
// colour plane, with transparent alpha; null: the nearest edge pixel with transparent
// alpha; kReplicatingEdges: the nearest edge pixel as it is.
#include "VelmAffineTransform.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmGeometryTypes.h"
#include "VelmImageTypes.h"

VELM_EXTERN_C_BEGIN

// Only its address is used.
VELM_EXPORT extern const float kReplicatingEdges[6];

// 1005 for a method other than 1, 2, 3, a transform without a finite inverse, a destination
// with neither the source's planes nor one more, or a source of more than six planes;
// 1020 for a depth other than 8, 16, 32; the failed transfer's status otherwise.
VELM_EXPORT VelmErrorStatus VelmImageTransformImageWithMethod(__VelmImage* source, __VelmImage* destination,
                                                              _VelmRect destinationRect, const float* edge,
                                                              VelmBlitMode method, VelmAffineTransform transform);
// The bilinear warp.
VELM_EXPORT VelmErrorStatus VelmImageTransformImage(__VelmImage* source, __VelmImage* destination,
                                                    _VelmRect destinationRect, const float* edge,
                                                    VelmAffineTransform transform);
VELM_EXPORT VelmErrorStatus VelmImageTransformImageWithMethodReplicatingEdges(__VelmImage* source,
                                                                              __VelmImage* destination,
                                                                              _VelmRect destinationRect,
                                                                              VelmBlitMode method,
                                                                              VelmAffineTransform transform);

VELM_EXTERN_C_END
