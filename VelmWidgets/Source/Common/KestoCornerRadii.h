#pragma once
// Four corner radii of a rounded shape; a gadget, so that its radii are properties.
#include <QObject>

#include "VelmCore/VelmCoreExport.h"

struct KestoCornerRadii {
  Q_GADGET
  Q_PROPERTY(int topLeft MEMBER topLeft)
  Q_PROPERTY(int topRight MEMBER topRight)
  Q_PROPERTY(int bottomLeft MEMBER bottomLeft)
  Q_PROPERTY(int bottomRight MEMBER bottomRight)

 public:
  int topLeft = 0;
  int topRight = 0;
  int bottomLeft = 0;
  int bottomRight = 0;

  KestoCornerRadii() = default;
  explicit KestoCornerRadii(int all) : topLeft(all), topRight(all), bottomLeft(all), bottomRight(all) {}
  KestoCornerRadii(int tl, int tr, int bl, int br) : topLeft(tl), topRight(tr), bottomLeft(bl), bottomRight(br) {}

  bool operator==(const KestoCornerRadii&) const = default;
};
