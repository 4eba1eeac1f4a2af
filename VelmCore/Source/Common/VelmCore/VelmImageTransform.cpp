/*
 * Flat C entry points for affine warps. Each one forwards to ImageWarp::TransformImage and passes
 * kReplicatingEdges alongside the caller's edge, so the warp can recognise that sentinel by
 * address.
 */
#include "VelmImageTransform.h"

#include "Image/ImageWarp.h"

const float kReplicatingEdges[6] = {0, 0, 0, 0, 0, 0};

VelmErrorStatus VelmImageTransformImageWithMethod(__VelmImage* source, __VelmImage* destination,
                                                  _VelmRect destinationRect, const float* edge, VelmBlitMode method,
                                                  VelmAffineTransform transform) {
  // Only these three methods are accepted; kVelmBlitModeDefault and kVelmBlitModeLanczos3 are
  // refused before any work.
  if (method != kVelmBlitModeNearest && method != kVelmBlitModeBilinear && method != kVelmBlitModeBicubic)
    return kVelmErrBadParameter;
  return ImageWarp::TransformImage(source, destination, destinationRect, edge, kReplicatingEdges, method, transform);
}

VelmErrorStatus VelmImageTransformImage(__VelmImage* source, __VelmImage* destination, _VelmRect destinationRect,
                                        const float* edge, VelmAffineTransform transform) {
  // The method is fixed to bilinear here, so no method check is needed.
  return ImageWarp::TransformImage(source, destination, destinationRect, edge, kReplicatingEdges,
                                   kVelmBlitModeBilinear, transform);
}

VelmErrorStatus VelmImageTransformImageWithMethodReplicatingEdges(__VelmImage* source, __VelmImage* destination,
                                                                  _VelmRect destinationRect, VelmBlitMode method,
                                                                  VelmAffineTransform transform) {
  // Routes through the checked entry point so the caller's method is still validated.
  return VelmImageTransformImageWithMethod(source, destination, destinationRect, kReplicatingEdges, method,
                                           transform);
}
